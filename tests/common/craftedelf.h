#pragma once

#include <QByteArray>

// A 64-bit little-endian shared library made to cost its reader as much as
// a file of its size can: many program headers naming one dynamic section,
// many libraries needed, many sections named by one long name. Used by the
// version reader's tests and its benchmark.
struct CraftedElf {
    int dynamicHeaders = 1;       // program headers naming the one dynamic section
    qsizetype needed = 1;         // DT_NEEDED entries, each naming the start of `text`
    QByteArray text = "libX11.so.6";  // the string table's text after its first NUL
    int sections = 0;             // section headers, each named by the start of the names' table
    qsizetype sectionNames = 0;   // the names' table: this many bytes without a NUL
};

// The file: its header, a load segment over the whole file and the dynamic
// headers, the string table, the dynamic section (the string table's
// address, the needed libraries, the end), the names' table and the
// section headers.
inline QByteArray craftedElf(const CraftedElf& spec)
{
    const auto put = [](QByteArray& bytes, qsizetype at, quint64 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    const auto aligned = [](qsizetype at) { return (at + 7) / 8 * 8; };
    const quint64 base = 0x400000;
    const qsizetype programHeaders = 64;
    const qsizetype strings = programHeaders + (1 + qsizetype(spec.dynamicHeaders)) * 56;
    const qsizetype dynamic = aligned(strings + 1 + spec.text.size() + 1);
    const qsizetype dynamicSize = (spec.needed + 2) * 16;
    const qsizetype names = dynamic + dynamicSize;
    const qsizetype sectionHeaders = aligned(names + spec.sectionNames);
    const qsizetype total = sectionHeaders + qsizetype(spec.sections) * 64;

    QByteArray b(total, '\0');
    b.replace(0, 4, "\x7f" "ELF");
    b[4] = 2;  // 64-bit
    b[5] = 1;  // little-endian
    b[6] = 1;
    put(b, 16, 3, 2);  // ET_DYN
    put(b, 32, quint64(programHeaders), 8);
    put(b, 54, 56, 2);
    put(b, 56, quint64(1 + spec.dynamicHeaders), 2);
    if (spec.sections > 0) {
        put(b, 40, quint64(sectionHeaders), 8);
        put(b, 58, 64, 2);
        put(b, 60, quint64(spec.sections), 2);
        put(b, 62, 0, 2);  // the names' table is described by the first header, as by every other
    }
    put(b, programHeaders, 1, 4);  // PT_LOAD
    put(b, programHeaders + 16, base, 8);
    put(b, programHeaders + 32, quint64(total), 8);
    for (int n = 1; n <= spec.dynamicHeaders; ++n) {
        const qsizetype at = programHeaders + qsizetype(n) * 56;
        put(b, at, 2, 4);  // PT_DYNAMIC
        put(b, at + 8, quint64(dynamic), 8);
        put(b, at + 16, base + quint64(dynamic), 8);
        put(b, at + 32, quint64(dynamicSize), 8);
    }
    b.replace(strings + 1, spec.text.size(), spec.text);
    put(b, dynamic, 5, 8);  // DT_STRTAB
    put(b, dynamic + 8, base + quint64(strings), 8);
    for (qsizetype i = 0; i < spec.needed; ++i) {
        put(b, dynamic + 16 * (i + 1), 1, 8);  // DT_NEEDED
        put(b, dynamic + 16 * (i + 1) + 8, 1, 8);
    }
    b.replace(names, spec.sectionNames, QByteArray(spec.sectionNames, 'n'));
    for (int n = 0; n < spec.sections; ++n) {
        const qsizetype at = sectionHeaders + qsizetype(n) * 64;
        put(b, at + 4, 3, 4);  // SHT_STRTAB
        put(b, at + 24, quint64(names), 8);
        put(b, at + 32, quint64(spec.sectionNames), 8);
    }
    return b;
}
