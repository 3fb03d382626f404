// The array table: order, ownership, lookups and totals.

#include "decode/Decodesrcarrayunit.h"

#include <gtest/gtest.h>

namespace {

// Returns the owner, which the tests hand on to Add. The plain pointer that Add returns refers to
// the table's object and is good only until Clear.
std::unique_ptr<TDecodeSrcArray> MakeArray(const std::string& name, int size) {
    auto array = std::make_unique<TDecodeSrcArray>();
    array->Name = name;
    array->AllocData(size);
    return array;
}

TEST(ArrayTableTest, EmptyTable) {
    TDecodeSrc decoder;
    EXPECT_EQ(decoder.SrcFileName, "");
    EXPECT_EQ(decoder.Arrays.Count(), 0);
    // An index out of range gives null, not an exception; the same holds past the end of a filled
    // table.
    EXPECT_EQ(decoder.Arrays.Get(0), nullptr);
    EXPECT_EQ(decoder.Arrays.TotalSize(), 0);
    decoder.Arrays.Clear();
    EXPECT_EQ(decoder.Arrays.Count(), 0);
}

TEST(ArrayTableTest, KeepsTheOrderOfAddAndDuplicates) {
    TDecodeSrcArrays table;
    TDecodeSrcArray* first = table.Add(MakeArray("a", 3));
    table.Add(MakeArray("b", 0));
    TDecodeSrcArray* last = table.Add(MakeArray("a", 5));
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Get(0), first);
    EXPECT_EQ(table.Get(2), last);
    EXPECT_EQ(table.Get(3), nullptr);
    // 3 + 0 + 5: an empty array counts as an entry but adds nothing, and a repeated name is
    // counted twice.
    EXPECT_EQ(table.TotalSize(), 8);
    EXPECT_EQ(table.FindFirstNamed("a"), first);
    EXPECT_EQ(table.FindFirstNamed("c"), nullptr);

    // From here first and last no longer point to living arrays, so they are not used again.
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.FindFirstNamed("a"), nullptr);
    // Reusing the name shows that the lookup by name was emptied together with the list.
    TDecodeSrcArray* again = table.Add(MakeArray("a", 1));
    EXPECT_EQ(table.Get(0), again);
    EXPECT_EQ(table.FindFirstNamed("a"), again);
}

TEST(ArrayTableTest, AllocDataReplacesTheBuffer) {
    TDecodeSrcArray array;
    EXPECT_EQ(array.GetData(), nullptr);
    EXPECT_EQ(array.Size, 0);
    array.AllocData(4);
    array.GetData()[3] = 0x5A;
    array.AllocData(2);
    EXPECT_EQ(array.Size, 2);
    EXPECT_NE(array.GetData(), nullptr);
    array.AllocData(0);
    EXPECT_EQ(array.Size, 0);
}

}  // namespace
