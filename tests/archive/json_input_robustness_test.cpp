/*
 * Feeds JSON text to the input archive and checks that a document either loads and withstands
 * reads of many kinds, or is refused with an error status. Most tests put their value under
 * "Value" in a small versioned document, load it and take the verdict from IsValid. Documents of
 * the parsing suite that load are then walked scope by scope. The depth tests try text just below,
 * at and far beyond kMaxDocumentDepth, and the last one reads back the deepest output the writer
 * yields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/DocumentLimits.h"
#include "support/ArchiveTestSupport.h"

namespace zu::common::test {
namespace {

using abi::IInputArchive;
using abi::ZU_IMPL_NAMESPACE::kMaxDocumentDepth;

// The value is pasted in unescaped, so a malformed value makes the whole document malformed: "["
// gives {"Version": 1, "Value": [}.
std::string WithHeader(const std::string& value) {
    return "{\"Version\": 1, \"Value\": " + value + "}";
}

// Every typed read of one value, by key or at an index; each must return a
// status, whatever the value is.
void ReadEveryWay(IInputArchive* archive, const char* key, std::uint64_t index) {
    unsigned char buffer[16 * sizeof(double)] = {};
    std::uint64_t number = 0;
    const char* data = nullptr;
    // Starts at -1 and includes kDataTypeCount itself, so that codes at the edges of the range are
    // tried as well.
    for (std::int32_t code = -1; code <= kDataTypeCount; ++code) {
        const auto type = static_cast<DataType>(code);
        // Room for 16 elements as wide as a double. The count is passed by address, so it is set
        // again for each type, lest a count written back by one read become the limit of the next.
        std::uint64_t capacity = sizeof(buffer) / sizeof(double);
        if (key != nullptr) {
            archive->GetScalar(key, 5, type, buffer);
            archive->GetAggregate(key, 5, type, buffer);
            archive->GetArray(key, 5, type, nullptr, &number);
            archive->GetArray(key, 5, type, buffer, &capacity);
        } else {
            archive->GetScalarAt(index, type, buffer);
            archive->GetAggregateAt(index, type, buffer);
            archive->GetArrayAt(index, type, nullptr, &number);
            archive->GetArrayAt(index, type, buffer, &capacity);
        }
    }
    if (key != nullptr) {
        archive->GetPointerValue(key, 5, &number);
        archive->GetStringView(key, 5, &data, &number);
        archive->GetNull(key, 5);
    } else {
        archive->GetPointerValueAt(index, &number);
        archive->GetStringViewAt(index, &data, &number);
        archive->GetNullAt(index);
    }
}

// Reads the value every way and walks into its arrays.
void Walk(IInputArchive* archive) {
    ReadEveryWay(archive, "Value", 0);
    if (archive->Begin("Value", 5) != STATUS_OK) return;
    // One entry per open scope, holding the next index to read there. For [[7],8] the stack goes
    // {0}, {0,0}, {0,1}, then {1} once the inner array is left, and {2} before the outer one is
    // left.
    std::vector<std::uint64_t> positions{0};
    bool isRoot = false;
    while (!positions.empty()) {
        std::uint64_t size = 0;
        bool isArray = false;
        ASSERT_EQ(archive->GetSize(&size), STATUS_OK);
        ASSERT_EQ(archive->IsCurrentArray(&isArray), STATUS_OK);
        // This reference dies with a push or pop on the vector, so the code below does not use it
        // after either; the parent's position is fetched anew.
        std::uint64_t& position = positions.back();
        // An object is left at once, since the walk descends by index alone. Leaving a scope also
        // moves its parent past the element just finished.
        if (!isArray || position >= size) {
            positions.pop_back();
            ASSERT_EQ(archive->End(&isRoot), STATUS_OK);
            if (!positions.empty()) ++positions.back();
            continue;
        }
        ReadEveryWay(archive, nullptr, position);
        if (archive->BeginAt(position) == STATUS_OK)
            positions.push_back(0);
        else
            ++position;
    }
    EXPECT_TRUE(isRoot);
}

TEST(JsonInputRobustness, ParsingSuiteCasesLoadAsTheirKindSays) {
    const std::filesystem::path folder =
        std::filesystem::path(ZU_TEST_DATA_DIR) / "json-test-suite" / "test_parsing";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(folder),
                                             std::filesystem::directory_iterator{});
    // Directory order is unspecified; sorting makes runs comparable.
    std::sort(files.begin(), files.end());
    int accepted = 0, refused = 0, either = 0;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        auto archive = ArchiveFromText(WithHeader(ReadFile(file)));
        const bool valid = IsValid(archive.Get());
        // The first letter of the file name gives the verdict: y must load, n must be refused, and
        // the rest may go either way but are still walked if they load.
        switch (name[0]) {
            case 'y':
                EXPECT_TRUE(valid);
                ++accepted;
                break;
            case 'n':
                EXPECT_FALSE(valid);
                ++refused;
                break;
            default: ++either; break;
        }
        if (valid) Walk(archive.Get());
    }
    // The suite was found and read whole.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
    EXPECT_GT(either, 0);
}

std::string NestedArrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// An interface value whose "Data" holds another one, depth times over.
std::string NestedInterfaceValues(std::size_t depth) {
    // Each level opens two objects, the interface value and its "Data", which is why two braces
    // close it below.
    const std::string open =
        "{\"Type\": \"INTERFACE\", \"Data\": {\"$Class\": \"zu::common::Variant\", "
        "\"$UUID\": \"0a3929f3-009e-5689-945c-24e70fecc5c2\", ";
    std::string text;
    text.reserve(depth * (open.size() + 2) + 64);
    for (std::size_t level = 0; level < depth; ++level) text += open;
    text += "\"Type\": \"INT32\", \"Data\": 5";
    for (std::size_t level = 0; level < depth; ++level) text += "}}";
    return text;
}

TEST(JsonInputRobustness, DeepDocumentsAreRefusedWithoutExhaustingTheStack) {
    // The root object takes one level itself, so kMaxDocumentDepth arrays inside it are one level
    // too many, and kMaxDocumentDepth - 1 just fit.
    for (const std::string& value :
         {NestedArrays(100000), NestedInterfaceValues(100000), NestedArrays(kMaxDocumentDepth)}) {
        auto archive = ArchiveFromText(WithHeader(value));
        EXPECT_FALSE(IsValid(archive.Get()));
        InterfacePtr<VariantDouble> variant;
        variant.Attach(new VariantDouble);
        EXPECT_EQ(archive->GetVariant("Value", 5, variant.Get()), STATUS_ERROR);
        EXPECT_EQ(archive->Begin("Value", 5), STATUS_ERROR);
        EXPECT_EQ(archive->BeginAt(0), STATUS_ERROR);
    }
    // The deepest document the writer can produce is read whole.
    auto deepest = ArchiveFromText(WithHeader(NestedArrays(kMaxDocumentDepth - 1)));
    ASSERT_TRUE(IsValid(deepest.Get()));
    ASSERT_EQ(deepest->Begin("Value", 5), STATUS_OK);
    // Begin has entered the first array. The loop stops in the innermost one, which has no element
    // 0.
    std::size_t entered = 1;
    while (deepest->BeginAt(0) == STATUS_OK) ++entered;
    EXPECT_EQ(entered + 1, kMaxDocumentDepth);
}

TEST(JsonInputRobustness, ADeepStreamIsRefusedToo) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("zu-deep-" + std::to_string(std::random_device{}()) + ".json");
    WriteFile(path, WithHeader(NestedArrays(100000)));
    auto archive = ArchiveFromFile(path);
    std::filesystem::remove(path);
    EXPECT_FALSE(IsValid(archive.Get()));
}

TEST(JsonInputRobustness, WhatTheWriterNestsMostDeeplyReadsBack) {
    auto output = MakeOutputArchive();
    std::size_t opened = 0;
    while (output->BeginObjectScope("Data", 4) == STATUS_OK) ++opened;
    const std::int32_t leaf[] = {1, 2};
    // An array needs a level of its own, so it is refused in the deepest scope and fits one scope
    // further up.
    ASSERT_EQ(output->AddArray("leaf", 4, TYPE_VEC2_INT32, leaf, 2), STATUS_ERROR);
    ASSERT_EQ(output->EndScope(), STATUS_OK);
    ASSERT_EQ(output->AddArray("leaf", 4, TYPE_VEC2_INT32, leaf, 2), STATUS_OK);
    const std::string text = ClosedText(output.Get());

    auto input = ArchiveFromText(text);
    ASSERT_TRUE(IsValid(input.Get()));
    // A variant that reads itself from each "Data" in turn recurses once per
    // level, down to the deepest.
    InterfacePtr<VariantDouble> chain;
    chain.Attach(new VariantDouble);
    VariantDouble* self = chain.Get();
    std::size_t levels = 0;
    std::int32_t found[2] = {};
    chain->deserialize = [self, &levels, &found](IInputArchive* a) {
        ++levels;
        bool atLeaf = false;
        // The leaf must be looked for first: its object also holds the empty deepest "Data", and
        // following that would miss it. With 3 scopes opened, the leaf is in the second, hence
        // opened - 1 levels.
        if (a->HasKey("leaf", 4, &atLeaf) != STATUS_OK) return STATUS_ERROR;
        return atLeaf ? a->GetAggregate("leaf", 4, TYPE_VEC2_INT32, found)
                      : a->GetVariant("Data", 4, self);
    };
    ASSERT_EQ(input->GetVariant("Data", 4, chain.Get()), STATUS_OK);
    EXPECT_EQ(levels, opened - 1);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[1], 2);
}

}  // namespace
}  // namespace zu::common::test
