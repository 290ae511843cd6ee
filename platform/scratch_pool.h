// A per-thread pool of short-lived blocks for a backend's scratch_alloc and scratch_free. Each
// thread keeps the last block it released and hands it out again for any request it is large
// enough for, so a thread that receives frame after frame reuses one block instead of going to
// malloc twice per frame. A block may be released on another thread than the one that took it;
// it then lands in that thread's pool. A thread's kept block is released when the thread ends.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

class ScratchPool {
public:
    // nullptr when malloc has no memory, as for any allocation.
    static void* take(size_t size)
    {
        Slot& s = slot();
        if (s.block != nullptr && header(s.block)->size >= size) {
            void* p = s.block;
            s.block = nullptr;
            return p;
        }
        auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + (size ? size : 1)));
        if (h == nullptr)
            return nullptr;
        h->size = size;
        return h + 1;
    }

    static void give(void* p)
    {
        if (p == nullptr)
            return;
        Slot& s = slot();
        // The larger of the two is kept; it serves every request the other would.
        if (s.block != nullptr && header(s.block)->size >= header(p)->size) {
            std::free(header(p));
            return;
        }
        if (s.block != nullptr)
            std::free(header(s.block));
        s.block = p;
    }

private:
    struct alignas(std::max_align_t) Header {
        size_t size;
    };
    struct Slot {
        void* block = nullptr;
        ~Slot()
        {
            if (block != nullptr)
                std::free(header(block));
        }
    };
    static Header* header(void* p) { return static_cast<Header*>(p) - 1; }
    static Slot& slot()
    {
        static thread_local Slot s;
        return s;
    }
};
