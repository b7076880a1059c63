/*
 * Pins the names of the scalar types in both directions and the numbers under which they index the
 * register files.
 */
#include "compiler/ScalarType.h"

#include <gtest/gtest.h>

#include <string>

TEST(ScalarType, OnlyTheExactScalarNamesAreScalarTypes) {
    for (ScalarType type : {ScalarType::Bool, ScalarType::Int, ScalarType::Real}) {
        EXPECT_EQ(scalarTypeOf(scalarTypeName(type)), type) << std::string(scalarTypeName(type));
    }
    EXPECT_EQ(scalarTypeName(ScalarType::Int), "int");
    EXPECT_EQ(scalarTypeName(ScalarType::None), "");
    // Texts a signal may carry before splitting or typing, and look-alikes.
    for (const char* text : {"", "int^3", "bool^8", "numeric", "any", "Int", "real ", "boo"}) {
        // Since "Int" and "real " yield None, the lookup neither folds case nor trims blanks.
        EXPECT_EQ(scalarTypeOf(text), ScalarType::None) << text;
    }
}

TEST(ScalarType, IndexesTheRegisterFilesInTheirOrder) {
    EXPECT_EQ(typeIndex(ScalarType::Bool), 0u);
    EXPECT_EQ(typeIndex(ScalarType::Int), 1u);
    EXPECT_EQ(typeIndex(ScalarType::Real), 2u);
    // The indices run from 0 without gaps, so scalarTypeCount can size a table indexed by them.
    EXPECT_EQ(scalarTypeCount, 3u);
}
