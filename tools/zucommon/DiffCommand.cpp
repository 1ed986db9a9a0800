// diff: two documents compared member by member, values as the library reads them.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Document.h"
#include "Library.h"
#include "ValueTable.h"
#include "zu/common/api/DocumentFormat.h"

namespace zucommon {
namespace {

// The whole text must be one finite number of 0 or more. "0.5x" is refused because parsing stops
// before the end, "inf" and "nan" because they parse but are not finite. Without the option the
// tolerance is 0.0, an exact comparison.
double ParseTolerance(const std::optional<std::string>& text) {
    if (!text) return 0.0;
    double tolerance = 0.0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), tolerance);
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(tolerance) ||
        tolerance < 0)
        throw UsageError("--tolerance needs a number of 0 or more, not \"" + *text + "\"");
    return tolerance;
}

// An invalid document is an input error here, not a difference. Once this returns, the tree is set
// as well, since a valid document whose text does not parse makes LoadDocument throw; RunDiff
// relies on that when it dereferences the trees.
Document LoadForComparison(const std::string& file) {
    Document document = LoadDocument(file);
    if (!document.valid) throw InputError(file + " is not a valid document: " + document.problem);
    return document;
}

bool DecodedOk(const Member& member) { return member.decoded && member.decoded->ok; }

// The member as a line of the difference shows it.
std::string Shown(const Member& member) {
    if (DecodedOk(member)) return member.decoded->type + " " + member.decoded->text;
    if (member.decoded) return "value does not read back: " + member.decoded->text;
    return DescribeJson(*member.value);
}

// Whether both members are serialised values of one "Type" whose "Data" are
// objects (interface values, above all): their members are listed one level
// deeper and can be compared one by one.
bool SameTypeOfObjects(const Member& a, const Member& b) {
    using zu::common::document::kDataKey;
    using zu::common::document::kTypeKey;
    const Json& first = *a.value;
    const Json& second = *b.value;
    return first[kTypeKey] == second[kTypeKey] && first[kDataKey].is_object() &&
           second[kDataKey].is_object();
}

// The tolerance applies only when both numbers are stored as floating point: with 0.1, 1.0 and
// 1.05 agree, but 1 and 1.05 differ because the first is an integer.
bool SameJson(const Json& a, const Json& b, double tolerance) {
    if (a.is_number_float() && b.is_number_float())
        return a == b || std::fabs(a.get<double>() - b.get<double>()) <= tolerance;
    return a == b;
}

// How two members at one path compare.
enum class Comparison {
    Agree,         // no difference here (the members inside are compared on)
    Differ,        // a difference, which hides the members inside
    DifferWithin,  // a difference, and the members inside are compared on
};

// Objects and arrays that are not values agree with each other: their members
// are compared one by one. So are objects that do not read back, such as
// those of a class whose factory is not given, when their type agrees.
Comparison Compare(const Member& a, const Member& b, double tolerance) {
    if (DecodedOk(a) && DecodedOk(b)) {
        IVariant& first = *a.decoded->variant.Get();
        IVariant& second = *b.decoded->variant.Get();
        return TypeOf(first) == TypeOf(second) &&
                       FindValueOperations(TypeOf(first))->equal(first, second, tolerance)
                   ? Comparison::Agree
                   : Comparison::Differ;
    }
    if (a.decoded.has_value() != b.decoded.has_value()) return Comparison::Differ;
    if (a.decoded) {
        const bool objects = SameTypeOfObjects(a, b);
        // One reads back and the other does not: the members inside say why.
        if (DecodedOk(a) || DecodedOk(b))
            return objects ? Comparison::DifferWithin : Comparison::Differ;
        if (objects) return Comparison::Agree;
        // Other values that do not read back on either side agree when their text does.
        return *a.value == *b.value ? Comparison::Agree : Comparison::Differ;
    }
    const Json& first = *a.value;
    const Json& second = *b.value;
    if (first.is_structured() || second.is_structured())
        return first.type() == second.type() ? Comparison::Agree : Comparison::Differ;
    return SameJson(first, second, tolerance) ? Comparison::Agree : Comparison::Differ;
}

// Whether path lies inside one of the members at reported: "a/b" and "a[1]"
// lie inside "a".
bool InsideAny(const std::string& path, const std::set<std::string>& reported) {
    // Tests each prefix that ends before a separator: "Values/Scalar/BOOL" looks up "Values" and
    // "Values/Scalar", but not the full path itself.
    for (std::size_t at = path.find_first_of("/["); at != std::string::npos;
         at = path.find_first_of("/[", at + 1))
        if (reported.count(path.substr(0, at)) != 0) return true;
    return false;
}

// Collects the lines instead of printing them at once, so that RunDiff can stay silent, file names
// included, when nothing differs.
class Difference {
public:
    void Removed(const std::string& path, const std::string& shown) {
        m_lines.push_back("- " + path + ": " + shown);
    }
    void Added(const std::string& path, const std::string& shown) {
        m_lines.push_back("+ " + path + ": " + shown);
    }
    void Changed(const std::string& path, const std::string& before, const std::string& after) {
        // Shortened descriptions of long values may read alike.
        const std::string note = before == after ? " (differs past the elements shown)" : "";
        Removed(path, before + note);
        Added(path, after + note);
    }
    bool Empty() const { return m_lines.empty(); }
    void Print(const std::string& a, const std::string& b) const {
        std::printf("--- %s\n+++ %s\n", a.c_str(), b.c_str());
        for (const std::string& line : m_lines) std::printf("%s\n", line.c_str());
    }

private:
    std::vector<std::string> m_lines;
};

// Headers are compared separately because ListMembers leaves them out. They must match exactly,
// without the tolerance; a changed one gives a "-" and a "+" line, and one absent from both gives
// none.
void CompareHeaders(const Json& a, const Json& b, Difference& difference) {
    for (const std::string_view header : zu::common::document::kHeaderKeys) {
        const std::string key(header);
        const auto first = a.find(key), second = b.find(key);
        const bool inA = first != a.end(), inB = second != b.end();
        if (inA && inB && *first == *second) continue;
        if (inA) difference.Removed(key, DescribeJson(*first));
        if (inB) difference.Added(key, DescribeJson(*second));
    }
}

void CompareMembers(const std::vector<Member>& a, const std::vector<Member>& b, double tolerance,
                    Difference& difference) {
    std::map<std::string, const Member*> inB, inA;
    for (const Member& member : b) inB.emplace(member.path, &member);
    for (const Member& member : a) inA.emplace(member.path, &member);
    // A member that differs as a whole hides the members inside it.
    std::set<std::string> reported;
    for (const Member& member : a) {
        if (InsideAny(member.path, reported)) continue;
        const auto other = inB.find(member.path);
        if (other == inB.end()) {
            difference.Removed(member.path, Shown(member));
            reported.insert(member.path);
        } else if (const Comparison comparison = Compare(member, *other->second, tolerance);
                   comparison != Comparison::Agree) {
            difference.Changed(member.path, Shown(member), Shown(*other->second));
            if (comparison == Comparison::Differ) reported.insert(member.path);
        }
    }
    for (const Member& member : b) {
        if (InsideAny(member.path, reported) || inA.count(member.path) != 0) continue;
        difference.Added(member.path, Shown(member));
        reported.insert(member.path);
    }
}

}  // namespace

int RunDiff(Arguments& arguments) {
    // The factories must be loaded before the documents, because each archive gets the known
    // factories registered while its document is being loaded.
    LoadComponentFactories(arguments.Values("--factory"));
    const double tolerance = ParseTolerance(arguments.Value("--tolerance"));
    const std::vector<std::string> files = arguments.Operands();
    if (files.size() != 2) throw UsageError("needs two files, A and B");
    Document a = LoadForComparison(files[0]);
    Document b = LoadForComparison(files[1]);
    Difference difference;
    CompareHeaders(*a.tree, *b.tree, difference);
    CompareMembers(ListMembers(a), ListMembers(b), tolerance, difference);
    if (difference.Empty()) return EXIT_OK;
    difference.Print(files[0], files[1]);
    return EXIT_CHECK_FAILED;
}

}  // namespace zucommon
