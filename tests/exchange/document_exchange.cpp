// Writes a reference document with the library, or reads one and checks that
// every member holds what the writer put there. Built for each platform, it
// shows that documents travel between them:
//
//   zucommon_document_exchange write <file>
//   zucommon_document_exchange read <file>
//
// Exit status: 0 when the document was written, or read with every member as
// expected; 1 otherwise, with the members that differ on standard error.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "zu/common/api/ZuCommon.h"

namespace {

using namespace zu::common;
using abi::IInputArchive;
using abi::IOutputArchive;

// One member of the reference document: how it is written, and whether what
// is read back under its key is what was written.
struct Member {
    // The view does not own its characters. The table passes literals, which outlive it; a key
    // built at run time would have to be kept alive by its maker.
    std::string_view key;
    // Both functions get the key as an argument instead of capturing it, so Read can also use a
    // matcher for a header member that has no place in the table.
    std::function<Status(IOutputArchive&, std::string_view key)> write;
    std::function<bool(IInputArchive&, std::string_view key)> matches;
};

// GetScalar sees only an address and a type tag, so T, deduced from the expected value, must have
// the width that the tag names: std::int32_t with TYPE_INT32, bool with TYPE_BOOL. A failed call
// counts as a mismatch.
template <class T>
bool ReadsScalar(IInputArchive& archive, std::string_view key, DataType type, T expected) {
    // Zeroed first, so a nonzero expected value can only have come from the archive.
    T value{};
    return archive.GetScalar(key.data(), key.size(), type, &value) == STATUS_OK &&
           value == expected;
}

// Read back into a value of the type's own width.
template <class T>
Member Integer(std::string_view key, DataType type, T value) {
    return {key,
            [=](IOutputArchive& archive, std::string_view k) {
                // One signed 64-bit parameter carries all the integer types. The largest
                // std::uint64_t goes in as -1 and depends on the type tag to come back as
                // 18446744073709551615, while a byte of 0xFE simply goes in as 254.
                return archive.AddIntegral(k.data(), k.size(), type,
                                           static_cast<std::int64_t>(value));
            },
            [=](IInputArchive& archive, std::string_view k) {
                return ReadsScalar(archive, k, type, value);
            }};
}

// Floating-point values must come back bit for bit: both platforms print and
// parse them with the same shortest round-trip forms.
template <class T>
Member Floating(std::string_view key, DataType type, T value) {
    return {key,
            [=](IOutputArchive& archive, std::string_view k) {
                // The type tag tells TYPE_FLOAT from TYPE_DOUBLE, and the reader asks with the
                // same tag and a variable of the same T.
                return archive.AddFloatingPointNumber(k.data(), k.size(), type, value);
            },
            [=](IInputArchive& archive, std::string_view k) {
                return ReadsScalar(archive, k, type, value);
            }};
}

// Both lambdas copy the view and not the characters behind it, so the text must outlive the
// Member. Literals and the constants of this file do.
Member Text(std::string_view key, std::string_view text) {
    return {key,
            [=](IOutputArchive& archive, std::string_view k) {
                return archive.AddString(k.data(), k.size(), text.data(), text.size());
            },
            [=](IInputArchive& archive, std::string_view k) {
                const char* data = nullptr;
                std::uint64_t length = 0;
                // The length is compared along with the bytes, so a string cut short or carrying
                // an extra byte differs. The view is used at once, while the archive it was read
                // from is still there.
                return archive.GetStringView(k.data(), k.size(), &data, &length) == STATUS_OK &&
                       std::string_view(data, length) == text;
            }};
}

// The elements are taken by value and copied into both lambdas, so a temporary vector in the table
// is enough.
template <class T>
Member Array(std::string_view key, DataType type, std::vector<T> elements) {
    return {key,
            [=](IOutputArchive& archive, std::string_view k) {
                return archive.AddArray(k.data(), k.size(), type, elements.data(), elements.size());
            },
            [=](IInputArchive& archive, std::string_view k) {
                // One slot more than expected lets an array with one element too many be read and
                // then found different, instead of being cut to the right length.
                std::vector<T> read(elements.size() + 1);
                // Goes in as the capacity and comes back as the number of elements. For the three
                // Int32s the capacity is 4 and the count must come back as 3.
                std::uint64_t size = read.size();
                if (archive.GetArray(k.data(), k.size(), type, read.data(), &size) != STATUS_OK)
                    return false;
                // Without this the spare zero at the end would stay and even a correct array would
                // compare unequal.
                read.resize(size);
                return read == elements;
            }};
}

// Handles fixed-size records such as colours and matrices, which are written as a run of
// components but read back as one value.
template <class Record>
Member Aggregate(std::string_view key, DataType type, Record record) {
    return {key,
            [=](IOutputArchive& archive, std::string_view k) {
                // The components go out through the array call, with the record's own type tag and
                // its fixed number of components.
                return archive.AddArray(k.data(), k.size(), type, record.data(), Record::size());
            },
            [=](IInputArchive& archive, std::string_view k) {
                Record read{};
                // No size is passed here, so the tag alone decides how much is written into the
                // record. Tag and Record must agree, as TYPE_MATRIX3_DOUBLE does with
                // Matrix<double, 3, 3>.
                return archive.GetAggregate(k.data(), k.size(), type, read.data()) == STATUS_OK &&
                       read == record;
            }};
}

// An object holding an array of mixed elements: scopes nest the same way on
// both platforms.
Member Nested(std::string_view key) {
    return {key,
            [](IOutputArchive& archive, std::string_view k) {
                // The chain stops at the first call that fails and may leave scopes open. That
                // does no harm here, because Write gives up the whole document on an error. The
                // two EndScope calls close the array first and then the object.
                const bool written =
                    archive.BeginObjectScope(k.data(), k.size()) == STATUS_OK &&
                    archive.BeginArrayScope("Elements", 8) == STATUS_OK &&
                    archive.AppendString("first\r\nline", 11) == STATUS_OK &&
                    archive.AppendIntegral(TYPE_INT32, -7) == STATUS_OK &&
                    archive.AppendBool(false) == STATUS_OK && archive.AppendNull() == STATUS_OK &&
                    archive.EndScope() == STATUS_OK && archive.EndScope() == STATUS_OK;
                return written ? STATUS_OK : STATUS_ERROR;
            },
            [](IInputArchive& archive, std::string_view k) {
                // Every scope entered is left again, whatever the checks find.
                if (archive.Begin(k.data(), k.size()) != STATUS_OK) return false;
                // Stays false when the array cannot be entered, so a missing array fails the
                // member.
                bool matches = false;
                bool isRoot = false;
                if (archive.Begin("Elements", 8) == STATUS_OK) {
                    std::uint64_t size = 0;
                    const char* data = nullptr;
                    std::uint64_t length = 0;
                    std::int32_t number = 0;
                    // Starts as the opposite of what was written, so the check passes only if the
                    // call really stores false.
                    bool flag = true;
                    // The size is checked before the elements: exactly the string, the integer,
                    // the bool and the null, at positions 0 to 3 in the order they were appended.
                    matches = archive.GetSize(&size) == STATUS_OK && size == 4 &&
                              archive.GetStringViewAt(0, &data, &length) == STATUS_OK &&
                              std::string_view(data, length) == "first\r\nline" &&
                              archive.GetScalarAt(1, TYPE_INT32, &number) == STATUS_OK &&
                              number == -7 &&
                              archive.GetScalarAt(2, TYPE_BOOL, &flag) == STATUS_OK && !flag &&
                              archive.GetNullAt(3) == STATUS_OK;
                    // End comes first in the chain so that it runs even when the checks above
                    // failed. Leaving the array leads back into the object, hence not to the root.
                    matches = archive.End(&isRoot) == STATUS_OK && !isRoot && matches;
                }
                // Leaving the object must lead to the root, which holds only because this member
                // sits at the top level of the document. The members checked after it rely on
                // being back there.
                return archive.End(&isRoot) == STATUS_OK && isRoot && matches;
            }};
}

Member Null(std::string_view key) {
    return {key,
            [](IOutputArchive& archive, std::string_view k) {
                return archive.AddNull(k.data(), k.size());
            },
            [](IInputArchive& archive, std::string_view k) {
                // A null has no value to compare, so the status is the whole check.
                return archive.GetNull(k.data(), k.size()) == STATUS_OK;
            }};
}

Member Pointer(std::string_view key, std::uint64_t address) {
    return {key,
            [=](IOutputArchive& archive, std::string_view k) {
                // The address is only carried as a number and must never be dereferenced. The cast
                // keeps all of its bits only where pointers are 64 bits wide.
                return archive.AddPointer(k.data(), k.size(),
                                          reinterpret_cast<const void*>(address));
            },
            [=](IInputArchive& archive, std::string_view k) {
                // Read as an integer, which lets the address be compared without making a pointer
                // of it again.
                std::uint64_t read = 0;
                return archive.GetPointerValue(k.data(), k.size(), &read) == STATUS_OK &&
                       read == address;
            }};
}

// A value written through a Variant with AddVariant and read back into a
// fresh Variant with GetVariant: `set` gives the first its value, `holds`
// checks the second.
Member InVariant(std::string_view key, std::function<Status(abi::IVariant&)> set,
                 std::function<bool(abi::IVariant&)> holds) {
    // Both functions are copied into the lambdas, so the Member keeps them for as long as the
    // table lives.
    return {key,
            [=](IOutputArchive& archive, std::string_view k) {
                auto variant = CreateCommonObject<abi::IVariant>();
                // If the value cannot be set, nothing is added to the archive and the error ends
                // the writing.
                if (!variant || set(*variant.Get()) != STATUS_OK) return STATUS_ERROR;
                return archive.AddVariant(k.data(), k.size(), variant.Get());
            },
            [=](IInputArchive& archive, std::string_view k) {
                // A new Variant, so what the check finds in it was put there by GetVariant and not
                // left over from the writing side.
                auto variant = CreateCommonObject<abi::IVariant>();
                return variant &&
                       archive.GetVariant(k.data(), k.size(), variant.Get()) == STATUS_OK &&
                       holds(*variant.Get());
            }};
}

// The getter is passed as a member pointer so that one function serves strings (T is char) and
// arrays of double alike. T must come out the same from the getter and from the expected vector.
template <class T>
bool HoldsArray(Status (abi::IVariant::*get)(const T**, std::uint64_t*), abi::IVariant& variant,
                const std::vector<T>& expected) {
    const T* data = nullptr;
    std::uint64_t count = 0;
    // The elements are copied out while the Variant that handed out the pointer is still alive.
    // Comparing vectors checks the count as well as the values.
    return (variant.*get)(&data, &count) == STATUS_OK &&
           std::vector<T>(data, data + count) == expected;
}

// At namespace scope because the setters in the table take its address from lambdas that capture
// nothing. 1e-3f has no exact binary form, so a loss of digits in the text would show.
const Vector<float, 3> kVec3{1.5f, -2.0f, 1e-3f};
// 2.0 / 3.0 needs all its digits and 1e-7 is small enough to invite an exponent, so the matrix
// exercises more than whole numbers.
const Matrix<double, 4, 4> kMatrix4{1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 2.0 / 3.0, 0, 10, -20, 1e-7, 1};
// The literal is split because the letters b and e are hexadecimal digits: joined, they would be
// taken as part of the escape before them.
const std::string kVariantText =
    "\xC3\xBC"
    "ber\r\nzwei Zeilen";
// 1e-310 lies below the smallest normal double, about 2.2e-308, so subnormal values are covered
// inside a Variant too.
const std::vector<double> kVariantDoubles{0.1, 1e-310, -1.5};

// An image buffer held by a Variant: written as its class and parameters,
// read back as a new buffer made by the creation function from its class id.
// Pixels are not part of the document.
Member Image(std::string_view key) {
    return InVariant(
        key,
        [](abi::IVariant& v) {
            auto image = CreateCommonObject<abi::IImageBuffer>();
            // Allocated before it is stored, so that finding an unallocated buffer on the other
            // side shows that the parameters came across without the pixels.
            if (!image || image->Allocate(4, 2, 3, TYPE_BYTE) != STATUS_OK) return STATUS_ERROR;
            return v.SetInterface(image.Get());
        },
        [](abi::IVariant& v) {
            InterfacePtr<abi::IInterface> object;
            if (v.GetInterface(object.Put()) != STATUS_OK || !object) return false;
            // A plain pointer into the same object, usable only while the smart pointer above
            // holds it.
            auto* image = object.Query<abi::IImageBuffer>();
            const char* name = nullptr;
            // Starts as true, so the last check needs IsAllocated to store false.
            bool allocated = true;
            return image != nullptr && object->GetClassName(&name, nullptr) == STATUS_OK &&
                   std::string_view(name) == "zu::common::ImageBuffer" &&
                   image->IsAllocated(&allocated) == STATUS_OK && !allocated;
        });
}

// A parameter, made with the exported MakeParameter, written and read through
// its own serialisation inside an object scope.
Member Parameter(std::string_view key) {
    // Gives the parameter back through DeleteParameter on each way out of the lambdas. It must not
    // be copied, since each copy would delete the same parameter; make returns it as a temporary,
    // which is built in place.
    struct Owned {
        abi::IParameter* parameter;
        ~Owned() { DeleteParameter(parameter); }
    };
    // Writer and reader build the same parameter with a default of 0.5. The writer then sets 1.25,
    // so a reader that finds 1.25 got it from the document and not from the default.
    auto make = [](double defaultValue) {
        auto value = CreateCommonObject<abi::IVariant>();
        if (value) value->SetDouble(defaultValue);
        return Owned{value ? MakeParameter("Exposure", TYPE_DOUBLE, std::nullopt, nullptr, 0,
                                           value.Get(), nullptr)
                           : nullptr};
    };
    // Gives an empty pointer when there is no parameter or it lacks the interface, and both
    // callers test for that. Attach takes over the reference that QueryInterface handed out, so no
    // second one is added.
    auto serializable = [](abi::IParameter* parameter) {
        void* raw = nullptr;
        if (parameter == nullptr ||
            parameter->QueryInterface(&abi::ISerializable::IID, &raw) != STATUS_OK)
            return InterfacePtr<abi::ISerializable>();
        InterfacePtr<abi::ISerializable> result;
        result.Attach(static_cast<abi::ISerializable*>(raw));
        return result;
    };
    return {key,
            [=](IOutputArchive& archive, std::string_view k) {
                // Declared before the serialiser and so destroyed after it: the interface pointer
                // lets go before the parameter is deleted.
                const Owned owned = make(0.5);
                auto value = CreateCommonObject<abi::IVariant>();
                auto writer = serializable(owned.parameter);
                // Opening the scope is the last condition, so when one of the others fails no
                // scope is left open.
                if (!value || !writer || value->SetDouble(1.25) != STATUS_OK ||
                    owned.parameter->SetValue(value.Get()) != STATUS_OK ||
                    archive.BeginObjectScope(k.data(), k.size()) != STATUS_OK)
                    return STATUS_ERROR;
                // The status is kept while the scope is ended, so a failed Serialize still leaves
                // the archive outside the scope. An EndScope that fails turns the result into an
                // error.
                const Status written = writer->Serialize(&archive);
                return archive.EndScope() == STATUS_OK ? written : STATUS_ERROR;
            },
            [=](IInputArchive& archive, std::string_view k) {
                const Owned owned = make(0.5);
                auto reader = serializable(owned.parameter);
                auto value = CreateCommonObject<abi::IVariant>();
                bool isRoot = false;
                // Begin is tried last for the same reason as on the writing side: an early return
                // must not leave the archive inside the scope.
                if (!reader || !value || archive.Begin(k.data(), k.size()) != STATUS_OK)
                    return false;
                // Kept rather than returned at once, because the scope has to be left first or the
                // members checked next would be looked up inside it.
                const bool read = reader->Deserialize(&archive) == STATUS_OK;
                double current = 0;
                return archive.End(&isRoot) == STATUS_OK && read &&
                       owned.parameter->GetValue(value.Get()) == STATUS_OK &&
                       value->GetDouble(&current) == STATUS_OK && current == 1.25;
            }};
}

// These three values make up the document's header. Write hands them to CreateArchive, and Read
// expects them under Version, Version String and Format.
constexpr std::uint32_t kVersion = 3;
constexpr std::string_view kVersionString = "1.5.1.165159";
constexpr std::string_view kFormat = "ZuCommon Exchange";

// Writer and reader share this table, so a new entry is covered on both sides at once. Keys must
// be unique and differ from the three header keys, because Read compares the number of members.
// Documents written with an older table no longer match.
const std::vector<Member>& ReferenceDocument() {
    // Built on the first call and reused by the later ones.
    static const std::vector<Member> members = {
        Integer("Int32", TYPE_INT32, std::numeric_limits<std::int32_t>::min()),
        Integer("UInt32", TYPE_UINT32, std::numeric_limits<std::uint32_t>::max()),
        Integer("Int64", TYPE_INT64, std::numeric_limits<std::int64_t>::min()),
        Integer("UInt64", TYPE_UINT64, std::numeric_limits<std::uint64_t>::max()),
        Integer("Byte", TYPE_BYTE, static_cast<unsigned char>(0xFE)),
        Floating("Float", TYPE_FLOAT, 3.4028234663852886e38f),
        Floating("Tenth", TYPE_DOUBLE, 0.1),
        Floating("Smallest", TYPE_DOUBLE, 4.9406564584124654e-324),
        Floating("Normal", TYPE_DOUBLE, 2.2250738585072014e-308),
        Floating("Largest", TYPE_DOUBLE, 1.7976931348623157e308),
        Floating("Digits", TYPE_DOUBLE, 123456789.12345678),
        {"Bool",
         [](IOutputArchive& archive, std::string_view k) {
             // Bool has a writing call of its own, so this entry is spelled out instead of going
             // through Integer.
             return archive.AddBool(k.data(), k.size(), true);
         },
         [](IInputArchive& archive, std::string_view k) {
             return ReadsScalar(archive, k, TYPE_BOOL, true);
         }},
        Null("Null"),
        Pointer("Pointer", 0x0123456789ABCDEFULL),
        // Line breaks inside strings are escaped, so the file's line ends
        // never reach them.
        Text("Text",
             "Gr\xC3\xBC\xC3\x9F"
             "e, \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80 tab\t "
             "quote\" backslash\\ lf\n crlf\r\n end"),
        Text("Schl\xC3\xBC"
             "ssel",
             "keys sort by their bytes"),
        Array("Doubles", TYPE_ARRAY_DOUBLE, std::vector<double>{0.1, -2.5e-300, 1e21, 0.0}),
        Array("UInt64s", TYPE_ARRAY_UINT64,
              std::vector<std::uint64_t>{0, std::numeric_limits<std::uint64_t>::max()}),
        Array("Int32s", TYPE_ARRAY_INT32, std::vector<std::int32_t>{-1, 0, 2147483647}),
        Aggregate("Color", TYPE_COLOR4_FLOAT, Color<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}),
        Aggregate("Matrix", TYPE_MATRIX3_DOUBLE,
                  Matrix<double, 3, 3>{1, 0, 0, 0, 1, 0, 0.5, -0.25, 1}),
        Nested("Nested"),
        InVariant(
            "Variant Vec3", [](abi::IVariant& v) { return v.SetVec3Float(&kVec3); },
            [](abi::IVariant& v) {
                Vector<float, 3> read{};
                return v.GetVec3Float(&read) == STATUS_OK && read == kVec3;
            }),
        InVariant(
            "Variant Matrix4", [](abi::IVariant& v) { return v.SetMatrix4Double(&kMatrix4); },
            [](abi::IVariant& v) {
                Matrix<double, 4, 4> read{};
                return v.GetMatrix4Double(&read) == STATUS_OK && read == kMatrix4;
            }),
        InVariant(
            "Variant UInt64",
            [](abi::IVariant& v) { return v.SetUInt64(std::numeric_limits<std::uint64_t>::max()); },
            [](abi::IVariant& v) {
                std::uint64_t read = 0;
                return v.GetUInt64(&read) == STATUS_OK &&
                       read == std::numeric_limits<std::uint64_t>::max();
            }),
        InVariant(
            "Variant String",
            [](abi::IVariant& v) { return v.SetString(kVariantText.data(), kVariantText.size()); },
            [](abi::IVariant& v) {
                // Compared as characters with their count: 2 bytes for the first letter, 3 for the
                // rest of the word, 2 for the line break and 11 for the last words make 18. A
                // terminator included in the count would make it differ.
                return HoldsArray(&abi::IVariant::GetStringData, v,
                                  std::vector<char>(kVariantText.begin(), kVariantText.end()));
            }),
        InVariant(
            "Variant Doubles",
            [](abi::IVariant& v) {
                return v.SetArrayDouble(kVariantDoubles.data(), kVariantDoubles.size());
            },
            [](abi::IVariant& v) {
                return HoldsArray(&abi::IVariant::GetArrayDoubleData, v, kVariantDoubles);
            }),
        Image("Image"),
        Parameter("Parameter"),
        InVariant(
            "Variant Empty", [](abi::IVariant& v) { return v.Clear(); },
            [](abi::IVariant& v) {
                // Starts as true, so an empty Variant has to report false itself.
                bool holds = true;
                std::int64_t type = -1;
                return v.HoldsValue(&holds) == STATUS_OK && !holds &&
                       v.GetType(&type) == STATUS_OK && type == TYPE_VOID;
            }),
    };
    return members;
}

// Stops at the first failure. The file is saved last, so a member that cannot be written leads to
// no save at all.
int Write(std::string_view path) {
    auto factory = CreateCommonObject<abi::IOutputArchiveFactory>();
    InterfacePtr<IOutputArchive> archive;
    if (!factory ||
        factory->CreateArchive(kVersion, kVersionString.data(), kVersionString.size(),
                               kFormat.data(), kFormat.size(), archive.Put()) != STATUS_OK) {
        std::fprintf(stderr, "no output archive\n");
        return 1;
    }
    for (const Member& member : ReferenceDocument()) {
        if (member.write(*archive.Get(), member.key) != STATUS_OK) {
            // The key is printed with an explicit length because a view need not end in a null
            // character.
            std::fprintf(stderr, "cannot write %.*s\n", static_cast<int>(member.key.size()),
                         member.key.data());
            return 1;
        }
    }
    // Closing comes before saving, and when it fails the save is not attempted.
    if (archive->Close() != STATUS_OK ||
        archive->SaveToFile(path.data(), path.size()) != STATUS_OK) {
        std::fprintf(stderr, "cannot save %.*s\n", static_cast<int>(path.size()), path.data());
        return 1;
    }
    return 0;
}

// Unlike Write, this goes on after a mismatch, so one run names all the members that differ. Only
// a document that cannot be opened ends it early.
int Read(std::string_view path) {
    auto factory = CreateCommonObject<abi::IInputArchiveFactory>();
    InterfacePtr<IInputArchive> archive;
    bool valid = false;
    // The creation status is not enough by itself: the archive is also asked whether what it
    // loaded is valid.
    if (!factory ||
        factory->CreateFromFile(path.data(), path.size(), 0, archive.Put()) != STATUS_OK ||
        archive->IsValid(&valid) != STATUS_OK || !valid) {
        std::fprintf(stderr, "%.*s is not a valid document\n", static_cast<int>(path.size()),
                     path.data());
        return 1;
    }
    int result = 0;
    // Reports one mismatch and marks the run as failed. Nothing sets the result back to 0.
    auto differs = [&](std::string_view key) {
        std::fprintf(stderr, "%.*s differs\n", static_cast<int>(key.size()), key.data());
        result = 1;
    };
    std::int32_t version = 0;
    if (archive->GetVersion(&version) != STATUS_OK ||
        version != static_cast<std::int32_t>(kVersion))
        differs("Version");
    // Header members are checked with the matcher of an ordinary string; its write half goes
    // unused.
    if (!Text("Format", kFormat).matches(*archive.Get(), "Format")) differs("Format");
    if (!Text("Version String", kVersionString).matches(*archive.Get(), "Version String"))
        differs("Version String");
    for (const Member& member : ReferenceDocument()) {
        if (!member.matches(*archive.Get(), member.key)) differs(member.key);
    }
    std::uint64_t size = 0;
    // The 30 entries of the table and the 3 header members make 33. This catches additional
    // members, which no lookup by key would notice. It counts the root only because each matcher
    // leaves the scopes it entered.
    const std::uint64_t expectedSize = ReferenceDocument().size() + 3;  // and the header
    if (archive->GetSize(&size) != STATUS_OK || size != expectedSize) differs("member count");
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // The arguments are looked at only when there are exactly two of them after the program name.
    const std::string_view command = argc == 3 ? argv[1] : "";
    if (command == "write") return Write(argv[2]);
    if (command == "read") return Read(argv[2]);
    std::fprintf(stderr, "usage: zucommon_document_exchange write|read <file>\n");
    // A wrong command line has its own exit status, apart from the 1 of a failed write or read.
    return 2;
}
