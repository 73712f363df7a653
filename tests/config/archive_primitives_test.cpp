/*
 * Checks the archive primitives against byte strings spelled out with Bytes. ArchiveWriter appends
 * little-endian integers, counts, length-prefixed texts and class tags. ArchiveReader walks a view
 * of such bytes, given the class names it may meet, and after its first error keeps the reason in
 * Error() and fails every later read. Texts are narrow code-page bytes when they fit and a 16-bit
 * wide form otherwise, and the code-page functions convert between those and UTF-8. Most tests
 * write, compare the bytes, read back and check that the reader stops where the writer did.
 */
#include <gtest/gtest.h>

#include "archive_bytes.h"
#include "config/archive_codepage.h"
#include "config/archive_reader.h"
#include "config/archive_writer.h"

namespace corvane {
namespace {

using test::Bytes;

// Lengths below 255 take one byte; up to 65533 they take 0xFF and a 16-bit word, so 300 is FF 2C
// 01. From 65534 on, the word is 0xFFFF and a 32-bit length follows, since 0xFFFE marks the wide
// form.
TEST(ArchiveText, LengthFormsAreWrittenAndReadBack) {
    struct Case {
        size_t length;
        std::string prefix;
    };
    const Case cases[] = {
        {0, Bytes().B(0).s},
        {1, Bytes().B(1).s},
        {254, Bytes().B(254).s},
        {255, Bytes().B(0xFF).W(255).s},
        {300, Bytes().B(0xFF).W(300).s},
        {65533, Bytes().B(0xFF).W(65533).s},
        {65534, Bytes().B(0xFF).W(0xFFFF).D(65534).s},
        {70000, Bytes().B(0xFF).W(0xFFFF).D(70000).s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'a');
        // Cycling letters make a shifted or lost byte show in the comparison.
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
        ArchiveWriter w;
        w.Text(text);
        EXPECT_EQ(w.Bytes(), c.prefix + text);

        ArchiveReader r(w.Bytes(), {});
        std::string back;
        ASSERT_TRUE(r.Text(back)) << r.Error();
        EXPECT_EQ(back, text);
        // Reading back must consume exactly the prefix and the text.
        EXPECT_EQ(r.Offset(), w.Bytes().size());
    }
}

TEST(ArchiveText, CodePageBytesReadAsUtf8AndAreWrittenBack) {
    // Control bytes, an e-acute and a y-diaeresis in the code page.
    const std::string bytes("a\0b\xE9\xFF", 5);
    const std::string stored = Bytes().B(5).s + bytes;  // the reader keeps a view of it
    ArchiveReader r(stored, {});
    std::string back;
    ASSERT_TRUE(r.Text(back));
    // Each byte maps to one character, NUL included. So 5 narrow bytes read as 7 UTF-8 bytes and
    // are written back as the same 5.
    EXPECT_EQ(back, std::string("a\0b\u00E9\u00FF", 7));
    ArchiveWriter w;
    w.Text(back);
    EXPECT_EQ(w.Bytes(), Bytes().B(5).s + bytes);
}

// Appends each UTF-16 code unit as a little-endian word.
Bytes WideUnits(Bytes b, std::u16string_view units) {
    for (char16_t u : units) b.W(u);
    return b;
}

// The wide form is 0xFF, the word 0xFFFE, then a length in code units in the usual length forms,
// then the units. The last two cases use the 16-bit and 32-bit length forms.
TEST(ArchiveText, WideFormIsReadAsUtf8) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const std::u16string longText(300, u'\u00E9');
    std::string longUtf8;
    for (int i = 0; i < 300; ++i) longUtf8 += "\u00E9";
    const Case cases[] = {
        {WideUnits(Bytes().B(0xFF).W(0xFFFE).B(0), u"").s, ""},
        {WideUnits(Bytes().B(0xFF).W(0xFFFE).B(5), u"h\u00E9llo").s, "h\u00E9llo"},
        {WideUnits(Bytes().B(0xFF).W(0xFFFE).B(3), u"\u20AC\u2122\u0178").s, "\u20AC\u2122\u0178"},
        // Beyond the code page, a surrogate pair included; an unpaired one is U+FFFD.
        {WideUnits(Bytes().B(0xFF).W(0xFFFE).B(5), u"a\u0100\U0001F600b").s, "a\u0100\U0001F600b"},
        {WideUnits(Bytes().B(0xFF).W(0xFFFE).B(2), u"\xD800x").s, "\uFFFDx"},
        {WideUnits(Bytes().B(0xFF).W(0xFFFE).B(0xFF).W(300), longText).s, longUtf8},
        {WideUnits(Bytes().B(0xFF).W(0xFFFE).B(0xFF).W(0xFFFF).D(2), u"ok").s, "ok"},
    };
    for (const Case& c : cases) {
        ArchiveReader r(c.bytes, {});
        std::string back;
        ASSERT_TRUE(r.Text(back)) << r.Error();
        EXPECT_EQ(back, c.expected);
    }
}

TEST(ArchiveText, Utf8TextsRoundTripInTheirSmallestForm) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    const Case cases[] = {
        // ASCII and the code page's characters stay narrow, byte for byte.
        {"plain", Bytes().B(5).s + "plain"},
        {"\u00E4rger \u00E9t\u00E9 5\u20AC", Bytes().B(12).s + "\xE4rger \xE9t\xE9 5\x80"},
        // A character the code page lacks takes the wide form.
        {"\u0416\u20AC", WideUnits(Bytes().B(0xFF).W(0xFFFE).B(2), u"\u0416\u20AC").s},
        // Code-page bytes that would read back as UTF-8 take it too.
        {"\u00C3\u00A4", WideUnits(Bytes().B(0xFF).W(0xFFFE).B(2), u"\u00C3\u00A4").s},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        w.Text(c.text);
        EXPECT_EQ(w.Bytes(), c.bytes) << c.text;
        ArchiveReader r(w.Bytes(), {});
        std::string back;
        ASSERT_TRUE(r.Text(back)) << r.Error();
        EXPECT_EQ(back, c.text);
    }
    // A file that an earlier build wrote with UTF-8 in the narrow form.
    const std::string oldBytes = Bytes().B(6).s +
                                 "\xC3\x9C"
                                 "berl";
    ArchiveReader old(oldBytes, {});
    std::string back;
    ASSERT_TRUE(old.Text(back));
    EXPECT_EQ(back, "\u00DCberl");
}

// Each case claims more than is there: a short text, 32-bit lengths near the 4 GiB limit, a huge
// wide length, two units with only one present, and a cut 16-bit length.
TEST(ArchiveText, LengthBeyondTheBytesFailsCleanly) {
    const std::string cases[] = {
        Bytes().B(5).Raw("abc").s,
        Bytes().B(0xFF).W(300).Raw("abc").s,
        Bytes().B(0xFF).W(0xFFFF).D(0xFFFFFFF0).s,
        Bytes().B(0xFF).W(0xFFFF).D(0xFFFFFFFF).s,
        Bytes().B(0xFF).W(0xFFFE).B(0xFF).W(0xFFFF).D(0x7FFFFFFF).W('a').s,
        Bytes().B(0xFF).W(0xFFFE).B(2).W('a').s,
        Bytes().B(0xFF).B(1).s,
    };
    for (const std::string& bytes : cases) {
        ArchiveReader r(bytes, {});
        std::string back;
        EXPECT_FALSE(r.Text(back));
        EXPECT_FALSE(r.Error().empty());
        // Once failed, the reader stays failed.
        int32_t value = 0;
        EXPECT_FALSE(r.Int(value));
    }
}

// Counts below 0xFFFF take one word. From 0xFFFF on, the word is 0xFFFF and a 32-bit count
// follows, so 70000 is FF FF 70 11 01 00.
TEST(ArchiveCount, ShortAndLongForms) {
    struct Case {
        size_t count;
        std::string bytes;
    };
    const Case cases[] = {
        {0, Bytes().W(0).s},
        {0xFFFE, Bytes().W(0xFFFE).s},
        {0xFFFF, Bytes().W(0xFFFF).D(0xFFFF).s},
        {70000, Bytes().W(0xFFFF).D(70000).s},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        w.Count(c.count);
        EXPECT_EQ(w.Bytes(), c.bytes);
        ArchiveReader r(c.bytes, {});
        uint32_t back = 0;
        ASSERT_TRUE(r.Count(back));
        EXPECT_EQ(back, c.count);
    }
}

// Four bytes each, lowest first; -1 is all 0xFF, and a third read past the end fails.
TEST(ArchiveInt, LittleEndianTwosComplement) {
    ArchiveWriter w;
    w.Int(-1);
    w.Int(0x01020304);
    EXPECT_EQ(w.Bytes(), Bytes().D(0xFFFFFFFF).B(4).B(3).B(2).B(1).s);
    ArchiveReader r(w.Bytes(), {});
    int32_t a = 0, b = 0, c = 0;
    EXPECT_TRUE(r.Int(a) && r.Int(b));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, 0x01020304);
    EXPECT_FALSE(r.Int(c));
}

TEST(ArchiveTextList, HugeCountWithoutTextsFails) {
    // The reader keeps a view of the bytes: they must outlive it.
    const std::string bytes = Bytes().W(0xFFFF).D(0xFFFFFFFE).T("a").s;
    ArchiveReader r(bytes, {});
    std::vector<std::string> texts;
    EXPECT_FALSE(r.TextList(texts));
}

// Classes and records share one running index from 1. CActionItem is class 1 and its record 2, and
// the second record refers to class 1 as 0x8001 and takes 3. CFilterItem is class 4 and its record
// 5, and the next two write 0x8004.
TEST(ArchiveTags, RunningIndexAcrossClasses) {
    // Two actions, one include and two exclude filters.
    ArchiveWriter w;
    for (const char* cls :
         {"CActionItem", "CActionItem", "CFilterItem", "CFilterItem", "CFilterItem"}) {
        w.ObjectTag(cls);
    }
    const std::string expected =
        Bytes().NewClass("CActionItem").W(0x8001).NewClass("CFilterItem").W(0x8004).W(0x8004).s;
    EXPECT_EQ(w.Bytes(), expected);

    ArchiveReader r(expected, {"CActionItem", "CFilterItem"});
    for (const char* cls :
         {"CActionItem", "CActionItem", "CFilterItem", "CFilterItem", "CFilterItem"}) {
        EXPECT_TRUE(r.ObjectTag(cls)) << r.Error();
    }
}

TEST(ArchiveTags, LongFormFromIndex0x7FFF) {
    // Class A takes index 1 and its records 2 to 0x7FFE; class B then takes
    // 0x7FFF, which no longer fits the short reference.
    ArchiveWriter w;
    for (int i = 0; i < 0x7FFD; ++i) w.ObjectTag("A");
    const size_t mark = w.Bytes().size();
    w.ObjectTag("B");
    w.ObjectTag("B");
    w.ObjectTag("A");
    // B is class 0x7FFF and its record 0x8000. The next B needs the escape word 0x7FFF and the
    // long reference 0x80000000 | 0x7FFF, while class A at index 1 still fits 0x8001.
    EXPECT_EQ(w.Bytes().substr(mark), Bytes().NewClass("B").W(0x7FFF).D(0x80007FFF).W(0x8001).s);

    ArchiveReader r(w.Bytes(), {"A", "B"});
    for (int i = 0; i < 0x7FFD; ++i) ASSERT_TRUE(r.ObjectTag("A"));
    EXPECT_TRUE(r.ObjectTag("B"));
    EXPECT_TRUE(r.ObjectTag("B")) << r.Error();
    EXPECT_TRUE(r.ObjectTag("A")) << r.Error();
    EXPECT_EQ(r.Offset(), w.Bytes().size());
}

// The same class 1 reference as 0x8001 and as the escape word with 0x80000001.
TEST(ArchiveTags, ReaderAcceptsClassReferencesInBothForms) {
    const std::string bytes = Bytes().NewClass("CFilterItem").W(0x8001).W(0x7FFF).D(0x80000001).s;
    ArchiveReader r(bytes, {"CActionItem", "CFilterItem"});
    EXPECT_TRUE(r.ObjectTag("CFilterItem"));
    EXPECT_TRUE(r.ObjectTag("CFilterItem"));
    EXPECT_TRUE(r.ObjectTag("CFilterItem")) << r.Error();
}

// Rejected: a schema other than 1, an unknown name, and references to an index that is no class (a
// record, one past the end, or 0). Also rejected are references to earlier records in short or
// long form, the null tag, a class other than the one expected, and a name that is too long or cut
// short. Each error text must contain the given part.
TEST(ArchiveTags, ReaderRejectsWhatTheWriterNeverWrites) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* errorPart;
    };
    const Case cases[] = {
        {"unknown class", Bytes().NewClass("CFooItem").s, "unknown class name \"CFooItem\""},
        {"schema 2", Bytes().W(0xFFFF).W(2).W(11).Raw("CFilterItem").s, "schema 2"},
        {"schema 0", Bytes().W(0xFFFF).W(0).W(11).Raw("CFilterItem").s, "schema 0"},
        {"reference to a record", Bytes().NewClass("CFilterItem").W(0x8002).s, "no known class"},
        {"reference past the end", Bytes().NewClass("CFilterItem").W(0x8009).s, "no known class"},
        {"class index 0", Bytes().W(0x8000).s, "no known class"},
        {"earlier record", Bytes().NewClass("CFilterItem").W(0x0002).s, "earlier record"},
        {"null record", Bytes().W(0x0000).s, "earlier record"},
        {"long earlier record", Bytes().W(0x7FFF).D(2).s, "earlier record"},
        {"wrong class", Bytes().NewClass("CActionItem").s, "stands where a CFilterItem belongs"},
        {"long name", Bytes().W(0xFFFF).W(1).W(200).Raw(std::string(200, 'C')).s,
         "characters long"},
        {"cut name", Bytes().W(0xFFFF).W(1).W(11).Raw("CFilter").s, "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveReader r(c.bytes, {"CActionItem", "CFilterItem"});
        // A leading new class is fine; the tag after it is the case.
        if (c.bytes.starts_with(Bytes().NewClass("CFilterItem").s)) {
            ASSERT_TRUE(r.ObjectTag("CFilterItem"));
        }
        EXPECT_FALSE(r.ObjectTag("CFilterItem"));
        EXPECT_NE(r.Error().find(c.errorPart), std::string::npos) << r.Error();
    }
}

// All 256 bytes map to a character that maps back to the same byte, and UTF-8 survives the trip
// through the wide form.
TEST(ArchiveCodePage, EveryByteMapsToOneCharacterAndBack) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = CodePageToUtf8(byte);
        std::string again;
        EXPECT_TRUE(Utf8ToCodePage(utf8, again)) << b;
        EXPECT_EQ(again, byte) << b;
        EXPECT_EQ(WideToUtf8(Utf8ToWide(utf8)), utf8) << b;
    }
    EXPECT_EQ(CodePageToUtf8("\x80\x99\x9F"), "\u20AC\u2122\u0178");
}

}  // namespace
}  // namespace corvane
