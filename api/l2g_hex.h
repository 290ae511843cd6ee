/* The value of one hexadecimal digit, for the readers of hex texts (MAC addresses, octet
 * strings, numbers): 0 to 15, or -1 for a character that is not a digit of either case. */
#ifndef L2G_HEX_H
#define L2G_HEX_H

static inline int l2g_hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

#endif /* L2G_HEX_H */
