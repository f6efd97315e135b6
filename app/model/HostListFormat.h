#pragma once
// The bytes of the host list file, portable: no Windows headers, bytes in and records out.
//
// Layout, all integers little-endian: the header value 1 and the host count, 8 bytes each; then per
// host its id (8 bytes), name, user ID, password and address (each UTF-16 LE units and one zero unit,
// no length field) and its port (8 bytes). The 8-byte integers hold 32-bit values sign-extended; a
// reader keeps their low 32 bits. Other tools read this format, so it stays as it is.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One host as the file holds it.
struct HostListRecord
{
    int32_t id = 0;
    std::u16string name;
    std::u16string user;
    std::u16string password;
    std::u16string address;
    int32_t port = 0;

    bool operator==(const HostListRecord&) const = default;
};

// The whole file for these records, in their order. A text is written up to its first zero unit: a
// reader ends it there, so anything after it would shift every later field of the file.
std::vector<uint8_t> WriteHostList(const std::vector<HostListRecord>& records);

// The complete records of a file, in file order: at most as many as its count says (none for a count
// of 0 or less), and none after the first record that the file cuts short. The header value is not
// checked. Never reads past the bytes given, whatever they hold.
std::vector<HostListRecord> ReadHostList(std::span<const uint8_t> bytes);
