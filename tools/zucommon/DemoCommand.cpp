#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Document.h"
#include "ValueTable.h"

namespace zucommon {
namespace {

using zu::common::abi::IInputArchive;
using zu::common::abi::IOutputArchive;

constexpr std::string_view kFormat = "zucommon demo";
constexpr std::uint32_t kVersion = 1;
// The codes of the values that also go, one after another, into an array scope.
constexpr zu::common::DataType kSequenceCodes[] = {zu::common::TYPE_INT32, zu::common::TYPE_STRING,
                                                   zu::common::TYPE_COLOR4_FLOAT};

struct Sample {
    std::int64_t code;
    std::string key;  // the short name of the code, or the element index
    InterfacePtr<IVariant> variant;
};

// The samples, grouped by the scope they go into: one per kind of code, and
// the array scope "Sequence".
using Samples = std::map<std::string, std::vector<Sample>>;

// The code must be one that FindValueOperations knows, as its result is used without a null check;
// the codes from 0 up are tested by MakeSamples before they get here.
Sample MakeSample(std::int64_t code, std::string key) {
    Sample sample{code, std::move(key), Create<IVariant>()};
    FindValueOperations(code)->setSample(*sample.variant.Get());
    return sample;
}

Samples MakeSamples() {
    Samples samples;
    // Codes without value operations are skipped, so gaps in the numbering leave no sample behind.
    for (std::int64_t code = 0; code < zu::common::kDataTypeCount; ++code)
        if (const ValueOperations* operations = FindValueOperations(code))
            samples[operations->kind].push_back(MakeSample(code, ShortTypeName(code)));
    // The size is taken before push_back adds the element, so the three codes get the keys "0",
    // "1" and "2", which match their array indexes. The first use of samples["Sequence"] creates
    // the group.
    for (const auto code : kSequenceCodes)
        samples["Sequence"].push_back(MakeSample(code, std::to_string(samples["Sequence"].size())));
    return samples;
}

bool IsSequence(const std::string& scope) { return scope == "Sequence"; }

void Write(const Samples& samples, const std::string& path) {
    const auto factory = Create<zu::common::abi::IOutputArchiveFactory>();
    InterfacePtr<IOutputArchive> archive;
    const std::string versionString = ZU_VERSIONED(ZuSdkVersionString)();
    Check(factory->CreateArchive(kVersion, versionString.data(), versionString.size(),
                                 kFormat.data(), kFormat.size(), archive.Put()),
          "CreateArchive");
    Check(archive->BeginObjectScope("Values", 6), "BeginObjectScope");
    for (const auto& [scope, group] : samples) {
        if (IsSequence(scope)) continue;
        Check(archive->BeginObjectScope(scope.data(), scope.size()), "BeginObjectScope");
        for (const Sample& sample : group)
            Check(archive->AddVariant(sample.key.data(), sample.key.size(), sample.variant.Get()),
                  "AddVariant " + sample.key);
        Check(archive->EndScope(), "EndScope");
    }
    Check(archive->EndScope(), "EndScope");
    Check(archive->BeginArrayScope("Sequence", 8), "BeginArrayScope");
    for (const Sample& sample : samples.at("Sequence"))
        Check(archive->AppendVariant(sample.variant.Get()), "AppendVariant");
    Check(archive->Close(), "Close");
    if (archive->SaveToFile(path.data(), path.size()) != zu::common::STATUS_OK)
        throw InputError("cannot write " + path);
}

// The scopes that lead from the root to a group of samples.
std::vector<std::string> ScopePath(const std::string& scope) {
    // A group "Scalar" gives "Values", "Scalar", two scopes to enter; "Sequence" gives just
    // itself, as it sits at the root.
    if (IsSequence(scope)) return {scope};
    return {"Values", scope};
}

// Reads every sample back into a new variant and reports those that differ.
std::size_t ReadBack(const Samples& samples, IInputArchive& archive) {
    std::size_t different = 0;
    for (const auto& [scope, group] : samples) {
        const std::vector<std::string> path = ScopePath(scope);
        for (const std::string& key : path)
            Check(archive.Begin(key.data(), key.size()), "Begin " + key);
        std::size_t equal = 0;
        // Advances for "Sequence" alone, and also when an element fails to read, so one failure
        // does not shift the elements after it.
        std::uint64_t index = 0;
        for (const Sample& sample : group) {
            // A fresh variant for each sample, so that a value left from the previous read cannot
            // pass for this one.
            const InterfacePtr<IVariant> read = Create<IVariant>();
            const zu::common::Status status =
                IsSequence(scope)
                    ? archive.GetVariantAt(index++, read.Get())
                    : archive.GetVariant(sample.key.data(), sample.key.size(), read.Get());
            // The type is compared before the values, so equal only sees two variants of the code
            // it belongs to. The tolerance of 0.0 asks for an exact round trip.
            if (status == zu::common::STATUS_OK && TypeOf(*read.Get()) == sample.code &&
                FindValueOperations(sample.code)->equal(*sample.variant.Get(), *read.Get(), 0.0)) {
                ++equal;
                continue;
            }
            ++different;
            std::printf("  %s/%s: wrote %s, read %s\n", scope.c_str(), sample.key.c_str(),
                        DescribeVariant(*sample.variant.Get()).c_str(),
                        status == zu::common::STATUS_OK ? DescribeVariant(*read.Get()).c_str()
                                                        : std::string(StatusName(status)).c_str());
        }
        // Climbs until End reports the root, whatever the depth of the path: two steps for
        // "Values/Scalar", one for "Sequence". The next group's path starts from the root again.
        for (bool isRoot = false; !isRoot;) Check(archive.End(&isRoot), "End");
        std::printf("  %-10s %3zu of %zu equal\n", scope.c_str(), equal, group.size());
    }
    return different;
}

std::string TemporaryPath() {
    // The random number in the name keeps runs that share the temporary directory from picking the
    // same file, barring a chance match.
    std::random_device random;
    return Utf8Path(std::filesystem::temp_directory_path() /
                    ("zucommon-demo-" + std::to_string(random()) + ".json"));
}

}  // namespace

int RunDemo(Arguments& arguments) {
    const std::vector<std::string> operands = arguments.Operands();
    if (operands.size() > 1) throw UsageError("takes at most one FILE");
    const bool temporary = operands.empty();
    const std::string path = temporary ? TemporaryPath() : operands.front();
    const std::filesystem::path nativePath = NativePath(path, "write");
    // Removes the temporary file on every way out of RunDemo, exceptions included; a file the user
    // named stays. The error_code overload keeps a failed removal from throwing inside the
    // destructor. The document is declared later and so is destroyed first, which releases its
    // archive before the file goes.
    struct Cleanup {
        const std::filesystem::path& path;
        bool active;
        ~Cleanup() {
            std::error_code ignored;
            if (active) std::filesystem::remove(path, ignored);
        }
    } cleanup{nativePath, temporary};

    const Samples samples = MakeSamples();
    std::size_t total = 0;
    for (const auto& [scope, group] : samples) total += group.size();
    Write(samples, path);
    std::printf("wrote %zu values in nested scopes to %s%s (%ju bytes)\n", total, path.c_str(),
                temporary ? ", a temporary file" : "",
                static_cast<std::uintmax_t>(std::filesystem::file_size(nativePath)));

    Document document = LoadDocument(path);
    if (!document.valid) {
        std::printf("the written document does not load: %s\n", document.problem.c_str());
        return EXIT_CHECK_FAILED;
    }
    std::printf("read back through the input archive:\n");
    const std::size_t different = ReadBack(samples, *document.archive.Get());
    if (different != 0) {
        std::printf("%zu of %zu values did not come back equal\n", different, total);
        return EXIT_CHECK_FAILED;
    }
    std::printf("every value came back equal\n");
    return EXIT_OK;
}

}  // namespace zucommon
