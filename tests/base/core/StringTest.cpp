/*
 * Checks String through its text and also through pointer identity, Capacity() and OwnsBuffer(),
 * since a wrong ownership decision can still show the right characters. A String here has no text,
 * borrows a literal, or owns a buffer, and the expected outcome of a call often depends on which
 * of these it starts from. Literals passed to the constructor give borrowed strings, and
 * FromBuffer gives owned ones. c_str() returns "" for a string without text, so only HasText()
 * tells that state from an empty text. Steps within a test build on each other: later expectations
 * rely on the buffer and capacity left by earlier calls.
 */
#include "base/core/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Text in writable memory: must always be copied.
String FromBuffer(const char* text) {
    // The extra byte takes the terminating NUL along. The vector dies when the function returns,
    // so a String that kept this pointer would dangle; callers get an owned string even when they
    // pass a literal.
    std::vector<char> buffer(text, text + std::strlen(text) + 1);
    return String(buffer.data());
}

TEST(String, LiteralIsBorrowedAndWritableTextIsCopied) {
    // The pointer is kept in a variable because two equal literals need not share an address; only
    // this one can be compared with c_str().
    static const char* const literal = "abc";
    String borrowed(literal);
    EXPECT_EQ(borrowed.c_str(), literal);
    EXPECT_FALSE(borrowed.OwnsBuffer());
    EXPECT_EQ(borrowed.Capacity(), 0u);

    char stack[] = "abc";
    String copied(stack);
    EXPECT_NE(copied.c_str(), stack);
    EXPECT_TRUE(copied.OwnsBuffer());
    EXPECT_EQ(copied.Capacity(), 8u);
    stack[0] = 'x';  // the copy does not follow the source
    EXPECT_STREQ(copied.c_str(), "abc");

    std::string heap = "abc";
    EXPECT_TRUE(String(heap.c_str()).OwnsBuffer());

    // Writable static data is never borrowed either.
    static char writableStatic[] = "abc";
    EXPECT_FALSE(String::IsLiteral(writableStatic));
    EXPECT_TRUE(String(writableStatic).OwnsBuffer());
    EXPECT_TRUE(String::IsLiteral("xyz"));
}

// The rows fit one rule: take n + 2, round up to a power of two as far as 256, and beyond that to
// a multiple of 8. So 6 gives 8, 7 needs 9 and gives 16, 254 gives 256, and 255 needs 257 and
// gives 264.
TEST(String, CapacityRule) {
    struct Case {
        unsigned n;
        unsigned capacity;
    };
    const Case cases[] = {{0, 2},     {1, 4},     {2, 4},     {3, 8},     {6, 8},   {7, 16},
                          {126, 128}, {254, 256}, {255, 264}, {300, 304}, {302, 304}, {303, 312}};
    for (const Case& c : cases) {
        EXPECT_EQ(String::CapacityFor(c.n), c.capacity) << c.n;
        // std::string keeps its characters in writable memory, so s has to allocate, and its
        // capacity shows the rule at work in the constructor as well as in CapacityFor.
        std::string text(c.n, 'q');
        String s(text.c_str());
        EXPECT_EQ(s.Capacity(), c.capacity) << c.n;
        EXPECT_EQ(s.Length(), int(c.n));
        EXPECT_STREQ(s.c_str(), text.c_str());
    }
}

TEST(String, BufferIsReusedOnlyWhenTextIsShorterThanCapacity) {
    String s = FromBuffer("abcdef");  // capacity 8
    const char* buffer = s.c_str();
    // Seven characters and the NUL fill the 8 bytes exactly. CapacityFor(7) would be 16, so reuse
    // depends on what fits the present buffer, not on what a fresh one would be given.
    s.CopyFrom("1234567");  // 7 < 8: reused
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(s.Capacity(), 8u);
    s.CopyFrom("a");  // no shrinking
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(s.Capacity(), 8u);
    s.CopyFrom("12345678");  // 8 is not below 8: new buffer
    EXPECT_EQ(s.Capacity(), 16u);
    EXPECT_STREQ(s.c_str(), "12345678");
}

TEST(String, NoTextState) {
    String none;
    EXPECT_FALSE(none.HasText());
    EXPECT_STREQ(none.c_str(), "");
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(none.Compare(String("")), 0);

    // Copying a string without text gives an owned "" with capacity 2.
    String copy(none);
    EXPECT_TRUE(copy.OwnsBuffer());
    EXPECT_EQ(copy.Capacity(), 2u);
    String assigned = FromBuffer("long enough text");
    // The target ends up with an owned "", not without text: assignment does not carry over the
    // no-text state.
    assigned = none;
    EXPECT_STREQ(assigned.c_str(), "");
    EXPECT_TRUE(assigned.OwnsBuffer());

    String fromNull(static_cast<const char*>(nullptr));
    EXPECT_FALSE(fromNull.HasText());
}

TEST(String, CopyAndAssignment) {
    String borrowed("lit");
    String copy(borrowed);
    EXPECT_EQ(copy.c_str(), borrowed.c_str());  // borrowing copies the pointer only

    String owned = FromBuffer("owned");
    String copy2(owned);
    EXPECT_NE(copy2.c_str(), owned.c_str());
    EXPECT_STREQ(copy2.c_str(), "owned");

    // Ten characters need 12 bytes by the capacity rule, hence 16. The five of "owned" fit, so the
    // assignment copies into this buffer instead of allocating.
    String target = FromBuffer("abcdefghij");  // capacity 16
    const char* buffer = target.c_str();
    target = owned;  // reuses its buffer
    EXPECT_EQ(target.c_str(), buffer);
    EXPECT_STREQ(target.c_str(), "owned");
    target = borrowed;  // releases and borrows
    EXPECT_EQ(target.c_str(), borrowed.c_str());
    EXPECT_FALSE(target.OwnsBuffer());

    target = target;  // self-assignment is harmless
    EXPECT_STREQ(target.c_str(), "lit");

    String moved(std::move(owned));
    EXPECT_STREQ(moved.c_str(), "owned");
}

TEST(String, CopyFromLimitsAndEmptying) {
    String s;
    s.CopyFrom("abcdef", 3u);
    EXPECT_STREQ(s.c_str(), "abc");
    // With three arguments the second is the start and the third the maximum length: from index 2,
    // three characters give "cde".
    s.CopyFrom("abcdef", 2u, 3u);
    EXPECT_STREQ(s.c_str(), "cde");
    s.CopyFrom("abc", 2u, 100u);  // clipped at the end
    EXPECT_STREQ(s.c_str(), "c");
    s.CopyFrom("abc", 10u, 100u);  // start beyond the text: clamped, empty
    EXPECT_STREQ(s.c_str(), "");

    // maxLength 0 empties: owned keeps its buffer, borrowed points at "",
    // no text stays no text; the source is not read.
    String owned = FromBuffer("xyz");
    const char* buffer = owned.c_str();
    owned.CopyFrom(nullptr, 0u);
    EXPECT_EQ(owned.c_str(), buffer);
    EXPECT_STREQ(owned.c_str(), "");
    String borrowed("xyz");
    borrowed.CopyFrom("abc", 0u);
    EXPECT_STREQ(borrowed.c_str(), "");
    EXPECT_FALSE(borrowed.OwnsBuffer());
    String none;
    none.CopyFrom("abc", 0u);
    EXPECT_FALSE(none.HasText());

    const char text[] = "hello world";
    // The end pointer is exclusive: text + 5 points at the space, which is not copied.
    s.Assign(text, text + 5);
    EXPECT_STREQ(s.c_str(), "hello");
    // The array holds a, b, NUL, c, d and the closing NUL. The range of five below therefore
    // reaches past the inner NUL, which shows that it ends the copy before the range does.
    const char withNul[] = "ab\0cd";
    s.Assign(withNul, withNul + 5);  // stops at the NUL
    EXPECT_STREQ(s.c_str(), "ab");
}

// Free leaves different states behind: an owned string loses its text and capacity, while a
// borrowed one still has text, now "".
TEST(String, Free) {
    String owned = FromBuffer("abc");
    owned.Free();
    EXPECT_FALSE(owned.HasText());
    EXPECT_EQ(owned.Capacity(), 0u);
    String borrowed("abc");
    borrowed.Free();
    EXPECT_TRUE(borrowed.HasText());
    EXPECT_STREQ(borrowed.c_str(), "");
}

TEST(String, IntAndFormat) {
    EXPECT_STREQ(String(-123).c_str(), "-123");
    // A literal 0 could also convert to a null pointer, but int is the exact match, so this gives
    // the text "0" and not a string without text.
    EXPECT_STREQ(String(0).c_str(), "0");
    EXPECT_STREQ(String::Create("%s-%d", "a", 7).c_str(), "a-7");

    std::string longText(600, 'z');
    String s;
    s.Format("%s", longText.c_str());
    // Formatted output is cut at 511 characters, which with the NUL make 512 bytes; the other 89
    // of the 600 are dropped without an error.
    EXPECT_EQ(s.Length(), 511);
}

TEST(String, Append) {
    String s("ab");  // borrowed: appending makes it owned, literal untouched
    const char* literal = s.c_str();
    s.Append("cd");
    EXPECT_STREQ(s.c_str(), "abcd");
    EXPECT_STREQ(literal, "ab");
    EXPECT_TRUE(s.OwnsBuffer());

    String none;
    none.Append(nullptr);
    none.Append("");
    EXPECT_FALSE(none.HasText());
    none.Append("x");
    EXPECT_STREQ(none.c_str(), "x");
    // One character needs 3 bytes by the capacity rule, rounded up to 4.
    EXPECT_EQ(none.Capacity(), 4u);

    // Growth: a new buffer only when the total reaches the capacity, sized
    // for the total by the capacity rule.
    String grow;
    std::string expected;
    unsigned capacity = 0;
    for (int i = 0; i < 300; ++i) {
        // Stepping into the literal gives pieces of 10 down to 1 characters. The totals run 10,
        // 19, 27, 34, so the capacity goes 16, 32, stays 32, then 64; 300 rounds add 1650
        // characters and pass well into the multiple-of-8 range.
        const char* piece = "0123456789" + (i % 10);
        grow.Append(piece);
        expected += piece;
        if (expected.size() >= capacity) capacity = String::CapacityFor(unsigned(expected.size()));
        // ASSERT stops at the first difference; with EXPECT one wrong step would be reported again
        // in the rounds after it.
        ASSERT_STREQ(grow.c_str(), expected.c_str());
        ASSERT_EQ(grow.Capacity(), capacity) << expected.size();
    }

    // Appending the string's own text (forbidden by contract) is still safe.
    String self = FromBuffer("abc");
    // The total of 6 stays below the capacity of 8, so the text grows in place. The copy
    // overwrites the NUL that ends its own source, so the length has to be known before copying.
    self.Append(self.c_str());
    EXPECT_STREQ(self.c_str(), "abcabc");
    // Now 6 + 5 = 11 exceeds the capacity of 8. The source points into the old buffer, which must
    // stay alive until its text has been copied to the new one.
    self.Append(self.c_str() + 1);
    EXPECT_STREQ(self.c_str(), "abcabcbcabc");

    String a("foo"), b = FromBuffer("bar");
    String sum = a + b;
    EXPECT_STREQ(sum.c_str(), "foobar");
    EXPECT_STREQ(a.c_str(), "foo");
}

TEST(String, Compare) {
    // The results are exactly -1, 0 or 1, not just a sign as with strcmp; the check of operator<
    // below relies on -1.
    struct Case {
        const char* a;
        const char* b;
        int compare;
    };
    const Case cases[] = {
        {"ab", "abc", -1}, {"abc", "ab", 1}, {"abd", "abc", 1}, {"abc", "abc", 0},
        {"", "", 0},       {"", "a", -1},    {"a", "", 1},      {"\x80", "a", 1},  // unsigned bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(String(c.a).Compare(String(c.b)), c.compare) << c.a << " vs " << c.b;
        EXPECT_EQ(String(c.a) < String(c.b), c.compare == -1);
    }
    EXPECT_EQ(String().Compare(String("")), 0);
    EXPECT_EQ(String("").Compare(String()), 0);

    EXPECT_EQ(String("HeLLo").CompareNoCase(String("hello")), 0);
    EXPECT_EQ(String("abc").CompareNoCase(String("ABD")), -1);
    // Signed bytes: 0x80 and up sort before ASCII here.
    EXPECT_EQ(String("\x80").CompareNoCase(String("a")), -1);

    // Only as many characters as the argument has are compared: "ll" equals the start of "llo". In
    // the next line "ll" is compared with "lo" and sorts before it.
    EXPECT_EQ(String("hello").CompareSubString(String("ll"), 2), 0);
    EXPECT_EQ(String("hello").CompareSubString(String("lo"), 2), -1);
    EXPECT_EQ(String("hi").CompareSubString(String("x"), 50), -1);  // offset clamped

    // The map orders its keys with operator<, so inserting them out of order shows that it works
    // as a container's ordering.
    std::map<String, int> sorted{{String("b"), 2}, {String("a"), 1}, {String("ab"), 3}};
    std::vector<std::string> order;
    for (auto& [k, v] : sorted) order.emplace_back(k.c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "ab", "b"}));
}

TEST(String, StartsEndsWith) {
    String s("filename.txt");
    EXPECT_TRUE(s.StartsWith(String("file")));
    // An empty prefix or suffix does not match, unlike in std::string, where it always does.
    EXPECT_FALSE(s.StartsWith(String("")));
    EXPECT_FALSE(s.StartsWith(String("filename.txt.bak")));
    EXPECT_TRUE(s.EndsWith(String(".txt")));
    EXPECT_TRUE(s.EndsWith(String("filename.txt")));
    EXPECT_FALSE(s.EndsWith(String("")));
    EXPECT_FALSE(s.EndsWith(String(".TXT")));
    EXPECT_FALSE(String().StartsWith(String("a")));
}

TEST(String, Search) {
    // The indexes are a0 b1 c2 d3 a4 b5 c6 d7. A forward search from 3 thus finds "cd" at 6, and a
    // reverse search for "ab" from 3 skips the match beginning at 4 and returns 0. In the table,
    // 0x163 has the low byte 0x63, which is 'c'.
    String s("abcdabcd");
    struct Case {
        int got;
        int expected;
        const char* what;
    };
    const Case cases[] = {
        {s.Find(String("cd")), 2, "Find cd"},
        {s.Find(String("cd"), 3), 6, "Find cd from 3"},
        {s.Find(String("x")), -1, "Find x"},
        {String("abcd").Find(String(""), 2), 2, "empty found at start"},
        {String("abcd").Find(String("x"), 4), -1, "start at length"},
        {String().Find(String("")), -1, "no text"},
        {s.Find(unsigned('c')), 2, "Find char"},
        {s.Find(unsigned('c'), 3), 6, "Find char from 3"},
        {s.Find(0x163u), 2, "only the low byte counts"},
        {s.Find(unsigned('d'), 100), -1, "start past end"},
        {s.Find(unsigned('a'), -5), 0, "negative start clamped"},
        {s.FindNoCase(String("BCD"), 2), 5, "FindNoCase"},
        {s.FindNoCase(String("X")), -1, "FindNoCase miss"},
        {s.FindReverse(String("ab")), 4, "FindReverse"},
        {s.FindReverse(String("ab"), 3), 0, "FindReverse from 3"},
        {s.FindReverse(String("cdx")), -1, "FindReverse miss"},
        {String("a/b/").FindReverse(unsigned('/'), 100), 3, "FindReverse char"},
        {String("").FindReverse(unsigned('/'), 100), -1, "FindReverse empty"},
        {String("a/b/").FindReverse(unsigned('/'), 2), 1, "FindReverse char from 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // Where char is signed the stored byte is negative, yet it must match 0xE9: the search
    // compares bytes, not sign-extended values.
    EXPECT_EQ(String("caf\xE9").Find(0xE9u), 3);
}

TEST(String, CaseMapping) {
    const char* literal = "abc";
    String s(literal);
    s.ToUpper();
    EXPECT_STREQ(s.c_str(), "ABC");
    EXPECT_STREQ(literal, "abc");
    EXPECT_TRUE(s.OwnsBuffer());

    // Only ASCII letters change case; the byte 0xE4 passes through both mappings untouched.
    String high = FromBuffer("a\xE4Z");
    high.ToUpper();
    EXPECT_STREQ(high.c_str(), "A\xE4Z");
    high.ToLower();
    EXPECT_STREQ(high.c_str(), "a\xE4z");

    String none;
    none.ToUpper();
    EXPECT_FALSE(none.HasText());
}

TEST(String, Replace) {
    // A single replacement returns the index just after the inserted text, so a caller can
    // continue from there: "a" at 1 replaced by two characters gives 3, and "na" at 4 replaced by
    // nothing gives 4. Replacing all, or finding no match, returns -1, so -1 alone does not mean
    // that nothing changed.
    struct Case {
        const char* text;
        const char* what;
        const char* with;
        int start;
        bool all;
        bool caseSensitive;
        const char* result;
        int returned;
    };
    const Case cases[] = {
        {"banana", "a", "xy", 0, false, true, "bxynana", 3},
        {"banana", "a", "xy", 0, true, true, "bxynxynxy", -1},
        {"banana", "an", "AN", 0, false, true, "bANana", 3},
        {"banana", "A", "o", 0, true, false, "bonono", -1},
        {"banana", "A", "o", 0, true, true, "banana", -1},
        {"banana", "a", "", 0, true, true, "bnn", -1},
        {"banana", "a", "aa", 0, true, true, "baanaanaa", -1},  // no re-scan of inserted text
        {"banana", "na", "", 3, false, true, "bana", 4},
        {"aaa", "a", "b", 1, true, true, "abb", -1},
    };
    for (const Case& c : cases) {
        String s(c.text);
        int r = s.Replace(String(c.what), String(c.with), c.start, c.all, c.caseSensitive);
        EXPECT_STREQ(s.c_str(), c.result) << c.text << " " << c.what;
        EXPECT_EQ(r, c.returned) << c.text << " " << c.what;
    }
    String s("Hello");
    EXPECT_EQ(s.ReplaceNoCase(String("hello"), String("bye")), 3);
    EXPECT_STREQ(s.c_str(), "bye");

    String none;
    EXPECT_EQ(none.Replace(String("a"), String("b")), -1);
    EXPECT_FALSE(none.HasText());

    String empty("abc");
    EXPECT_EQ(empty.Replace(String(""), String("x"), 0, true), -1);  // would never end
    EXPECT_STREQ(empty.c_str(), "abc");

    String self = FromBuffer("ab");
    // The pattern changes while the replacement is written, and the new text contains the old
    // pattern. Its length and characters must not be read again after that.
    self.Replace(self, String("x<ab>"));  // pattern aliases the string
    EXPECT_STREQ(self.c_str(), "x<ab>");
}

TEST(String, Parts) {
    String s("hello");
    EXPECT_STREQ(s.SubString(1, 3).c_str(), "ell");
    EXPECT_STREQ(s.SubString(3, 100).c_str(), "lo");
    // A count of zero or less gives a string without text rather than an empty one, and so does an
    // empty source.
    EXPECT_FALSE(s.SubString(1, 0).HasText());
    EXPECT_FALSE(s.SubString(1, -2).HasText());
    EXPECT_FALSE(String("").SubString(0, 3).HasText());
    EXPECT_STREQ(s.SubString(10, 3).c_str(), "");  // clamped
    // Even the whole range of a borrowed string is copied, not borrowed again.
    EXPECT_TRUE(s.SubString(0, 5).OwnsBuffer());
    EXPECT_STREQ(s.Left(2).c_str(), "he");
    EXPECT_STREQ(s.Left(99).c_str(), "hello");
    EXPECT_STREQ(s.Right(3).c_str(), "llo");
    EXPECT_STREQ(s.Right(99).c_str(), "hello");  // clamped
    EXPECT_FALSE(s.Right(0).HasText());
}

// EMPTY is a borrowed "" and has text, unlike a default-constructed String, although both read as
// "".
TEST(String, EmptyIsBorrowed) {
    EXPECT_STREQ(String::EMPTY.c_str(), "");
    EXPECT_FALSE(String::EMPTY.OwnsBuffer());
    EXPECT_TRUE(String::EMPTY.HasText());
}

}  // namespace
