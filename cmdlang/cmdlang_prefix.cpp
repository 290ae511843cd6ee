// Command words by their unambiguous prefixes: "sh nei" is "show neighbors", "conf lldp tx-int
// 10" is "configure lldp tx-interval 10". Only the words that name a command or a setting are
// expanded; values (numbers, names, texts) are taken as they are written.
#include "cmdlang/cmdlang.h"

#include <string>
#include <vector>

namespace l2g::cmdlang {

namespace {

// What follows a word: nothing to expand (the rest of the line is values), a level of further
// keywords, or settings each followed by `values` words.
struct Level;
struct Word {
    const char* name;
    const char* target;    // the word it stands for ("neighbor" -> "neighbors"), or nullptr
    int values;            // settings: value words after it; -1 the rest of the line
    const Level* next;     // commands: the level of the next word
    bool ports_first;      // the next word names ports, then the next level's settings follow
};
struct Level {
    const Word* words;
    size_t n;
    bool settings;   // a list of settings with their values, not a single word
};

template <size_t N>
constexpr Level level(const Word (&w)[N], bool settings)
{
    return Level{w, N, settings};
}

constexpr Word kLldpWords[] = {
    {"on", nullptr, 0, nullptr, false},          {"off", nullptr, 0, nullptr, false},
    {"enable", nullptr, 0, nullptr, false},      {"disable", nullptr, 0, nullptr, false},
    {"tx-interval", nullptr, 1, nullptr, false}, {"hold-multiplier", nullptr, 1, nullptr, false},
    {"reinit-delay", nullptr, 1, nullptr, false}, {"tx-delay", nullptr, 1, nullptr, false},
    {"disable-action", nullptr, 1, nullptr, false},
};
constexpr Level kLldp = level(kLldpWords, true);
constexpr Word kMedWords[] = {
    {"fast-start-count", nullptr, 1, nullptr, false},
    {"auto-voice-policy", nullptr, 1, nullptr, false},
    {"policy", nullptr, -1, nullptr, false},
    {"inventory", nullptr, -1, nullptr, false},
};
constexpr Level kMed = level(kMedWords, true);
constexpr Word kPortWords[] = {
    {"mode", nullptr, 1, nullptr, false},         {"tlvs", nullptr, 1, nullptr, false},
    {"pvid-tlv", nullptr, 1, nullptr, false},     {"vlan-names", nullptr, 1, nullptr, false},
    {"med", nullptr, 1, nullptr, false},          {"med-tlvs", nullptr, 1, nullptr, false},
    {"med-policies", nullptr, 1, nullptr, false}, {"location", nullptr, -1, nullptr, false},
};
constexpr Level kPort = level(kPortWords, true);
constexpr Word kSystemWords[] = {
    {"name", nullptr, -1, nullptr, false},
    {"description", nullptr, -1, nullptr, false},
    {"location", nullptr, -1, nullptr, false},
    {"mgmt-address", nullptr, -1, nullptr, false},
};
constexpr Level kSystem = level(kSystemWords, true);
constexpr Word kConfigureWords[] = {
    {"lldp", nullptr, 0, &kLldp, false},
    {"port", nullptr, 0, &kPort, true},
    {"ports", "port", 0, &kPort, true},
    {"med", nullptr, 0, &kMed, false},
    {"proprietary", nullptr, -1, nullptr, false},
    {"system", nullptr, 0, &kSystem, false},
};
constexpr Level kConfigure = level(kConfigureWords, false);
constexpr Word kNoWords[] = {
    {"configure", nullptr, 0, &kConfigure, false},
};
constexpr Level kNo = level(kNoWords, false);
constexpr Word kShowWords[] = {
    {"neighbors", nullptr, -1, nullptr, false}, {"neighbor", "neighbors", -1, nullptr, false},
    {"local", nullptr, -1, nullptr, false},     {"statistics", nullptr, -1, nullptr, false},
    {"port", nullptr, -1, nullptr, false},      {"ports", "port", -1, nullptr, false},
    {"config", nullptr, -1, nullptr, false},    {"overload", nullptr, -1, nullptr, false},
    {"mismatches", nullptr, -1, nullptr, false}, {"change-time", nullptr, -1, nullptr, false},
    {"running-config", nullptr, -1, nullptr, false},
};
constexpr Level kShow = level(kShowWords, false);
constexpr Word kClearWords[] = {
    {"neighbors", nullptr, -1, nullptr, false},
    {"neighbor", "neighbors", -1, nullptr, false},
    {"statistics", nullptr, -1, nullptr, false},
};
constexpr Level kClear = level(kClearWords, false);
constexpr Word kTopWords[] = {
    {"configure", nullptr, 0, &kConfigure, false}, {"clear", nullptr, 0, &kClear, false},
    {"show", nullptr, 0, &kShow, false},           {"get", nullptr, -1, nullptr, false},
    {"watch", nullptr, -1, nullptr, false},        {"update", nullptr, -1, nullptr, false},
    {"raw", nullptr, -1, nullptr, false},          {"help", nullptr, -1, nullptr, false},
    {"no", nullptr, 0, &kNo, false},
};
constexpr Level kTop = level(kTopWords, false);

const char* target_of(const Word& w) { return w.target ? w.target : w.name; }

// The word of `level` that `word` names: its own name, else the one target that it is a prefix
// of. Null when it names none (the parser then says what is expected); null with `err` set when
// it is a prefix of several.
const Word* find(const Level& level, const std::string& word, ParseError& err, bool& ambiguous)
{
    ambiguous = false;
    for (size_t k = 0; k < level.n; ++k)
        if (word == level.words[k].name)
            return &level.words[k];
    if (word.empty() || word[0] == '-')
        return nullptr;
    const Word* hit = nullptr;
    std::vector<std::string> names;
    for (size_t k = 0; k < level.n; ++k) {
        const Word& w = level.words[k];
        if (std::string_view(w.name).substr(0, word.size()) != word)
            continue;
        if (hit && std::string(target_of(*hit)) == target_of(w))
            continue;   // an alias of the one already found
        if (!hit)
            hit = &w;
        names.push_back(target_of(w));
    }
    if (names.size() <= 1)
        return hit;
    ambiguous = true;
    std::string list;
    for (size_t k = 0; k < names.size(); ++k)
        list += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
    err.word = word;
    err.message = "\"" + word + "\": ambiguous; " + list + "?";
    err.usage.clear();
    return nullptr;
}

}  // namespace

bool expand_keywords(std::vector<std::string>& words, ParseError& err)
{
    const Level* level = &kTop;
    size_t k = 0;
    bool ambiguous = false;
    // The single words of commands: configure, then port, ...
    while (level && k < words.size() && !level->settings) {
        const Word* w = find(*level, words[k], err, ambiguous);
        if (ambiguous) {
            // The help of the command the line was heading for.
            err.usage = help_text(std::vector<std::string>(words.begin(), words.begin() + long(k)));
            return false;
        }
        if (!w)
            return true;
        words[k] = target_of(*w);
        ++k;
        if (w->ports_first)
            ++k;
        level = w->next;
    }
    // Settings and their values.
    while (level && k < words.size()) {
        const Word* w = find(*level, words[k], err, ambiguous);
        if (ambiguous) {
            err.usage = help_text(std::vector<std::string>(words.begin(), words.begin() + 2));
            return false;
        }
        if (!w)
            return true;
        words[k] = target_of(*w);
        if (w->values < 0)
            return true;
        k += 1 + size_t(w->values);
    }
    return true;
}

}  // namespace l2g::cmdlang
