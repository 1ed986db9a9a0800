#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "internal/zu/common/IInputArchive.h"
#include "internal/zu/common/IOutputArchive.h"
#include "support/MockArchives.h"
#include "support/TestInterfaces.h"

namespace zu::common::test {
namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::IsNull;
using ::testing::NiceMock;
using ::testing::NotNull;
using ::testing::Return;
using ::testing::SetArgPointee;
using ::testing::StrictMock;

// Compared in full with what the exception's GetFile returns, so an absolute path or a bare file
// name would not match.
constexpr const char* kInputFile = "internal/zu/common/IInputArchive.h";
constexpr const char* kOutputFile = "internal/zu/common/IOutputArchive.h";

// A status no client method makes up itself, to show whose status is raised.
constexpr Status kArchiveStatus = STATUS_NOT_FOUND;

// Holds a new mock of Archive whose unprepared calls all fail with kArchiveStatus.
template <class Mock, class Interface>
struct MockHolder {
    // The default is set for the Status type as a whole, not for this mock alone. Keep one holder
    // alive at a time: the first to be destroyed clears the default for the other as well.
    MockHolder() {
        ::testing::DefaultValue<Status>::Set(kArchiveStatus);
        // NiceMock keeps quiet about calls without an expectation, which the tables of failing
        // calls make on purpose. Attach then takes over the mock's first reference, so the count
        // starts at 1 and the holder needs no delete.
        mock = new NiceMock<Mock>();
        archive.Attach(mock);
    }
    // Without this the failing default would leak into later tests that use mocks returning
    // Status. The body runs before the members are destroyed, so the default is already gone when
    // archive lets go of the mock.
    ~MockHolder() { ::testing::DefaultValue<Status>::Clear(); }
    // Borrowed from archive, and valid only as long as a reference to the mock remains. Tests use
    // it to set behaviour and to read the reference count.
    NiceMock<Mock>* mock;
    InterfacePtr<Interface> archive;
};

// Runs act and checks that it raised the archive's status with exactly the
// check text as its message and this header as the file, and a description
// naming the status and ending in the check text.
void ExpectCheckFailure(const std::function<void()>& act, const std::string& text,
                        const std::string& file) {
    try {
        act();
        ADD_FAILURE() << "nothing raised for " << text;
    } catch (const ArchiveException& e) {
        EXPECT_EQ(e.GetStatus(), kArchiveStatus);
        EXPECT_EQ(e.what(), text);
        EXPECT_EQ(e.GetCheckText(), text);
        EXPECT_EQ(e.GetFile(), file);
        EXPECT_GT(e.GetLine(), 0u);
        const std::string what = e.GetDescription();
        EXPECT_NE(what.find("STATUS_NOT_FOUND ("), std::string::npos) << what;
        EXPECT_TRUE(what.size() > text.size() + 1 &&
                    what.compare(what.size() - text.size() - 1, std::string::npos, text + ")") == 0)
            << what;
        EXPECT_EQ(e.GetKey().empty(), e.GetSubject() == ArchiveException::SUBJECT_SCOPE);
    }
}

// One row of the input table: the expected check text, an optional setup of the mock, and the
// client call that has to raise. prepare stays null when the first call to the archive is the one
// meant to fail.
struct InputCheckCase {
    const char* text;
    std::function<void(MockInputArchive&)> prepare;
    std::function<void(const InterfacePtr<IInputArchive>&)> act;
};

// Runs a client call per row against an archive that fails, so the text in the exception
// identifies which inner call was refused.
TEST(InputArchiveClient, EachMethodRaisesItsCheckText) {
    // The texts are compared character for character, blanks included: the second GetArray text
    // has a blank after its opening parenthesis and the first has none. Renaming a local variable
    // that a check mentions changes the text too. In the End row, Begin has to succeed first,
    // since otherwise Begin raises and Leave is not reached.
    const std::vector<InputCheckCase> cases = {
        {"Interface<Self>()->IsCurrentObject(&isObject)", nullptr,
         [](const auto& a) { a.IsCurrentObject(); }},
        {"Interface<Self>()->Begin(key.data(), key.length())", nullptr,
         [](const auto& a) { a.Begin("Data").Leave(); }},
        {"Interface<Self>()->End(&isRoot)",
         [](MockInputArchive& m) { ON_CALL(m, Begin).WillByDefault(Return(STATUS_OK)); },
         [](const auto& a) { a.Begin("Data").Leave(); }},
        {"Interface<Self>()->CreateObject(name.data(), name.length(), uuid, ptr.Put())", nullptr,
         [](const auto& a) { a.CreateObject("zu::common::Variant", &abi::IVariant::IID); }},
        {"Interface<Self>()->HasValue(key.data(), key.length(), &result)", nullptr,
         [](const auto& a) { a.HasValue("Data"); }},
        {"Interface<Self>()->GetScalar(key.data(), key.length(), DataTypeFromTypeV<Type>, &value)",
         nullptr, [](const auto& a) { a.template GetScalar<std::int32_t>("Data"); }},
        {"Interface<Self>()->GetStringView(key.data(), key.length(), &ptr, &length)", nullptr,
         [](const auto& a) { a.GetStringView("Type"); }},
        {"Interface<Self>()->GetAggregate(key.data(), key.length(), DataTypeFromTypeV<Type>, "
         "value.data())",
         nullptr, [](const auto& a) { a.template GetAggregate<Vector<float, 3>>("Data"); }},
        {"Interface<Self>()->GetArray(key.data(), key.length(), DataTypeFromTypeV<Type>, nullptr, "
         "&size)",
         nullptr, [](const auto& a) { a.template GetArray<std::vector<double>>("Data"); }},
        {"Interface<Self>()->GetArray( key.data(), key.length(), DataTypeFromTypeV<Type>, "
         "container.data(), &size)",
         [](MockInputArchive& m) {
             // Only the size query, recognised by its null buffer, is answered, here with 2
             // elements. The second call brings a real buffer, does not match this rule and falls
             // back to the failing default, so the failure comes from the fill step.
             ON_CALL(m, GetArray(_, _, _, IsNull(), _))
                 .WillByDefault(DoAll(SetArgPointee<4>(2), Return(STATUS_OK)));
         },
         [](const auto& a) { a.template GetArray<std::string>("Data"); }},
        {"Interface<Self>()->GetVariant(key.data(), key.length(), variant)", nullptr,
         [](const auto& a) { a.GetVariant("Value", nullptr); }},
    };
    // A fresh holder per row keeps one row's preparation from making a later row's call succeed.
    for (const InputCheckCase& c : cases) {
        SCOPED_TRACE(c.text);
        MockHolder<MockInputArchive, IInputArchive> holder;
        // An empty std::function converts to false, and calling it would throw, so rows without a
        // setup skip this step.
        if (c.prepare) c.prepare(*holder.mock);
        ExpectCheckFailure([&] { c.act(holder.archive); }, c.text, kInputFile);
    }
}

// The counterpart of InputCheckCase for the output archive, with the same rule that prepare may be
// null.
struct OutputCheckCase {
    const char* text;
    std::function<void(MockOutputArchive&)> prepare;
    std::function<void(const InterfacePtr<IOutputArchive>&)> act;
};

// Works like the input table. Only the EndScope row needs a setup, because a scope has to be
// entered before leaving it can fail.
TEST(OutputArchiveClient, EachMethodRaisesItsCheckText) {
    // The null pointer and the null variant in these rows are passed on to the mock. The expected
    // status is the mock's own, so a client that refused null by itself would fail the row.
    const std::vector<OutputCheckCase> cases = {
        {"Interface<Self>()->IsCurrentObject(&isObject)", nullptr,
         [](const auto& a) { a.IsCurrentObject(); }},
        {"Interface<Self>()->BeginObjectScope(key.data(), key.length())", nullptr,
         [](const auto& a) { a.BeginObjectScope("Data").Leave(); }},
        {"Interface<Self>()->EndScope()",
         [](MockOutputArchive& m) {
             ON_CALL(m, BeginObjectScope).WillByDefault(Return(STATUS_OK));
         },
         [](const auto& a) { a.BeginObjectScope("Data").Leave(); }},
        {"Interface<Self>()->AddNull(key.data(), key.length())", nullptr,
         [](const auto& a) { a.AddNull("Data"); }},
        {"Interface<Self>()->AddPointer(key.data(), key.length(), ptr)", nullptr,
         [](const auto& a) { a.AddPointer("$Addr", nullptr); }},
        {"Interface<Self>()->AddBool(key.data(), key.length(), value)", nullptr,
         [](const auto& a) { a.AddBool("Data", true); }},
        {"Interface<Self>()->AddIntegral(key.data(), key.length(), DataTypeFromTypeV<T>, value)",
         nullptr, [](const auto& a) { a.AddIntegral("Data", 5); }},
        {"Interface<Self>()->AddFloatingPointNumber(key.data(), key.length(), "
         "DataTypeFromTypeV<T>, value)",
         nullptr, [](const auto& a) { a.AddFloatingPointNumber("Data", 1.5f); }},
        {"Interface<Self>()->AddString(key.data(), key.length(), s.data(), s.length())", nullptr,
         [](const auto& a) { a.AddString("Type", "VOID"); }},
        {"Interface<Self>()->AddArray( key.data(), key.length(), DataTypeFromTypeV<T>, "
         "value.data(), value.size())",
         nullptr,
         [](const auto& a) {
             a.AddArray("Data", Vector<float, 2>{1.f, 2.f});
         }},
        {"Interface<Self>()->AddVariant(key.data(), key.length(), variant)", nullptr,
         [](const auto& a) { a.AddVariant("Value", nullptr); }},
    };
    for (const OutputCheckCase& c : cases) {
        // Adds the check text to failure messages, since the assertions sit in a shared function
        // and would otherwise not tell which row failed.
        SCOPED_TRACE(c.text);
        MockHolder<MockOutputArchive, IOutputArchive> holder;
        if (c.prepare) c.prepare(*holder.mock);
        ExpectCheckFailure([&] { c.act(holder.archive); }, c.text, kOutputFile);
    }
}

// The message names what the call was about and the status, so that a host
// that shows it tells its user which member failed.
TEST(ArchiveClient, TheMessageNamesTheKeyAndTheStatus) {
    MockHolder<MockInputArchive, IInputArchive> input;
    MockHolder<MockOutputArchive, IOutputArchive> output;
    ON_CALL(*input.mock, GetScalar).WillByDefault(Return(STATUS_INVALID_OPERATION));
    ON_CALL(*output.mock, BeginObjectScope).WillByDefault(Return(STATUS_OK));
    ON_CALL(*output.mock, EndScope).WillByDefault(Return(STATUS_ERROR));
    // Only the first four bytes are the key.
    const std::string keyText = "Gainx";
    const std::string_view key(keyText.data(), 4);
    struct Case {
        std::function<void()> act;
        const char* what;
        ArchiveException::Subject subject;
        const char* key;
    };
    const Case cases[] = {
        {[&] { input.archive.GetScalar<float>(key); },
         "member \"Gain\": STATUS_INVALID_OPERATION (Interface<Self>()->GetScalar(key.data(), "
         "key.length(), DataTypeFromTypeV<Type>, &value))",
         ArchiveException::SUBJECT_MEMBER, "Gain"},
        {[&] { input.archive.CreateObject("vendor::Gain", nullptr); },
         "class \"vendor::Gain\": STATUS_NOT_FOUND (Interface<Self>()->CreateObject(name.data(), "
         "name.length(), uuid, ptr.Put()))",
         ArchiveException::SUBJECT_CLASS, "vendor::Gain"},
        {[&] { output.archive.BeginObjectScope("Parameters").Leave(); },
         "STATUS_ERROR (Interface<Self>()->EndScope())", ArchiveException::SUBJECT_SCOPE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.act();
            ADD_FAILURE() << "nothing raised";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.GetDescription(), c.what);
            EXPECT_EQ(e.GetSubject(), c.subject);
            EXPECT_EQ(e.GetKey(), c.key);
        }
    }
}

TEST(ArchiveClient, AnEmptyHolderRaisesInsteadOfCallingThroughNull) {
    const InterfacePtr<IInputArchive> input;
    const InterfacePtr<IOutputArchive> output;
    for (const std::function<void()>& act : std::vector<std::function<void()>>{
             [&] { input.HasValue("Data"); }, [&] { output.AddNull("Data"); }}) {
        try {
            act();
            ADD_FAILURE() << "nothing raised";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.GetStatus(), STATUS_INVALID_ARGUMENT);
            EXPECT_STREQ(e.what(), "Interface<Self>() != nullptr");
            EXPECT_EQ(e.GetDescription(), "STATUS_INVALID_ARGUMENT (Interface<Self>() != nullptr)");
        }
    }
}

// Each expectation names the pointer and length of the key, and the mock then writes a result that
// the client has to return. For a const char pointer the match compares addresses, not contents,
// so a client that copied the key would fail.
TEST(InputArchiveClient, PassesKeysAndValueTypesAndReturnsWhatTheArchiveWrote) {
    MockHolder<MockInputArchive, IInputArchive> holder;
    MockInputArchive& mock = *holder.mock;
    const std::string_view key = "Data";
    // The key goes out as its bytes and length, with no terminator needed.
    const std::string keyText = "Datax";
    // Covers the first 4 of 5 characters. Code that looked for a terminator would read Datax and
    // pass a length of 5.
    const std::string_view unterminated(keyText.data(), 4);

    EXPECT_CALL(mock, IsCurrentObject(NotNull()))
        .WillOnce(DoAll(SetArgPointee<0>(true), Return(STATUS_OK)));
    EXPECT_TRUE(holder.archive.IsCurrentObject());

    EXPECT_CALL(mock, HasValue(keyText.data(), 4, NotNull()))
        .WillOnce(DoAll(SetArgPointee<2>(true), Return(STATUS_OK)));
    EXPECT_TRUE(holder.archive.HasValue(unterminated));

    EXPECT_CALL(mock, GetScalar(key.data(), 4, TYPE_BYTE, NotNull()))
        .WillOnce([](const char*, std::uint64_t, DataType, void* value) {
            *static_cast<unsigned char*>(value) = 255;
            return STATUS_OK;
        });
    // 255 is the largest value of the type and would come back as -1 if the byte were read as
    // signed.
    EXPECT_EQ(holder.archive.GetScalar<unsigned char>(key), 255);

    static const char text[] = "VEC3_FLOAT and more";
    EXPECT_CALL(mock, GetStringView(key.data(), 4, NotNull(), NotNull()))
        .WillOnce(DoAll(SetArgPointee<2>(text), SetArgPointee<3>(10), Return(STATUS_OK)));
    // The archive reports 10 characters of a longer text, so the result has to stop there and not
    // at the terminator.
    EXPECT_EQ(holder.archive.GetStringView(key), "VEC3_FLOAT");

    // A record starts as its default, so elements the archive leaves alone
    // are zeros, or the identity for a matrix.
    EXPECT_CALL(mock, GetAggregate(key.data(), 4, TYPE_MATRIX3_DOUBLE, NotNull()))
        .WillOnce([](const char*, std::uint64_t, DataType, void* buffer) {
            static_cast<double*>(buffer)[1] = 7.0;
            return STATUS_OK;
        });
    // The mock changes only the element at index 1. The ones at indexes 0, 4 and 8 therefore have
    // to come from the client's starting value.
    const Matrix<double, 3, 3> matrix = holder.archive.GetAggregate<Matrix<double, 3, 3>>(key);
    EXPECT_EQ(matrix, (Matrix<double, 3, 3>{{1, 7, 0, 0, 1, 0, 0, 0, 1}}));

    // A made-up address that must not be dereferenced. It serves only to show that the same
    // pointer reaches the archive.
    abi::IVariant* variant = reinterpret_cast<abi::IVariant*>(std::uintptr_t{0x10});
    EXPECT_CALL(mock, GetVariant(key.data(), 4, variant)).WillOnce(Return(STATUS_OK));
    holder.archive.GetVariant(key, variant);
}

// GetArray needs two calls: one with a null buffer to learn the size, one with a buffer to fill.
// The sequence makes the test fail if they come in the other order. size goes both ways in the
// second call, carrying the capacity in and the number of elements copied out.
TEST(InputArchiveClient, GetArrayAsksForTheSizeThenFillsAndShrinksToWhatWasCopied) {
    MockHolder<MockInputArchive, IInputArchive> holder;
    ::testing::InSequence inOrder;
    EXPECT_CALL(*holder.mock, GetArray(_, 4, TYPE_ARRAY_INT32, IsNull(), NotNull()))
        .WillOnce(DoAll(SetArgPointee<4>(5), Return(STATUS_OK)));
    EXPECT_CALL(*holder.mock, GetArray(_, 4, TYPE_ARRAY_INT32, NotNull(), NotNull()))
        .WillOnce([](const char*, std::uint64_t, DataType, void* buffer, std::uint64_t* size) {
            EXPECT_EQ(*size, 5u);  // the capacity of the container
            auto* elements = static_cast<std::int32_t*>(buffer);
            // The container is sized before the fill and its elements start at zero, so the last
            // one is readable and 0 before the mock writes.
            EXPECT_EQ(elements[4], 0);
            // Three of the five elements are written and the size is lowered to 3, so the two
            // unused zeros must not show up in the result.
            elements[0] = -1;
            elements[1] = 2;
            elements[2] = 3;
            *size = 3;
            return STATUS_OK;
        });
    EXPECT_EQ(holder.archive.GetArray<std::vector<std::int32_t>>("Data"),
              (std::vector<std::int32_t>{-1, 2, 3}));

    EXPECT_CALL(*holder.mock, GetArray(_, 4, TYPE_STRING, IsNull(), NotNull()))
        .WillOnce(DoAll(SetArgPointee<4>(2), Return(STATUS_OK)));
    // This fill leaves the size alone, so it keeps the 2 that was passed in and the string is not
    // shortened.
    EXPECT_CALL(*holder.mock, GetArray(_, 4, TYPE_STRING, NotNull(), NotNull()))
        .WillOnce([](const char*, std::uint64_t, DataType, void* buffer, std::uint64_t*) {
            static_cast<char*>(buffer)[0] = 'o';
            static_cast<char*>(buffer)[1] = 'k';
            return STATUS_OK;
        });
    EXPECT_EQ(holder.archive.GetArray<std::string>("Data"), "ok");
}

// The mock hands out the object with its one reference and adds none. If the client took another,
// the count would be 2 inside the block and the object would outlive it, leaving destructions at
// 0.
TEST(InputArchiveClient, CreateObjectAdoptsTheReferenceHandedOut) {
    MockHolder<MockInputArchive, IInputArchive> holder;
    int destructions = 0;
    auto* object = new MultiInterfaceObject(&destructions);
    EXPECT_CALL(*holder.mock, CreateObject(NotNull(), 3, &abi::IVariant::IID, NotNull()))
        .WillOnce(DoAll(SetArgPointee<3>(object->GetIInterface()), Return(STATUS_OK)));
    {
        const InterfacePtr<abi::IInterface> created =
            holder.archive.CreateObject("abc", &abi::IVariant::IID);
        EXPECT_EQ(created.Get(), object->GetIInterface());
        EXPECT_EQ(created->GetRefCount(), 1u);
    }
    EXPECT_EQ(destructions, 1);
}

// Values of different widths go through one wide parameter, and the type code preserves what they
// were. The largest uint64 has the same 64 bits as -1 and is expected as -1, so only TYPE_UINT64
// tells the two apart. The uint32 maximum still fits and stays 4294967295.
TEST(OutputArchiveClient, PassesValuesWidenedWithTheCodeOfTheirType) {
    MockHolder<MockOutputArchive, IOutputArchive> holder;
    MockOutputArchive& mock = *holder.mock;
    EXPECT_CALL(mock, AddIntegral(_, 4, TYPE_CHAR, -1)).WillOnce(Return(STATUS_OK));
    EXPECT_CALL(mock, AddIntegral(_, 4, TYPE_BYTE, 255)).WillOnce(Return(STATUS_OK));
    EXPECT_CALL(mock, AddIntegral(_, 4, TYPE_UINT32, 4294967295)).WillOnce(Return(STATUS_OK));
    EXPECT_CALL(mock, AddIntegral(_, 4, TYPE_INT32, std::numeric_limits<std::int32_t>::min()))
        .WillOnce(Return(STATUS_OK));
    EXPECT_CALL(mock, AddIntegral(_, 4, TYPE_UINT64, -1)).WillOnce(Return(STATUS_OK));
    // Widening 0.1f to double does not give 0.1, because the rounding to float has already
    // happened. The expected value has to take the same path, hence the cast.
    EXPECT_CALL(mock, AddFloatingPointNumber(_, 4, TYPE_FLOAT, static_cast<double>(0.1f)))
        .WillOnce(Return(STATUS_OK));
    EXPECT_CALL(mock, AddFloatingPointNumber(_, 4, TYPE_DOUBLE, 0.1)).WillOnce(Return(STATUS_OK));
    EXPECT_CALL(mock, AddBool(_, 4, true)).WillOnce(Return(STATUS_OK));
    // Any address will do, since it is passed on as a value. The 5 beside it is the length of the
    // key $Addr.
    const void* address = &mock;
    EXPECT_CALL(mock, AddPointer(_, 5, address)).WillOnce(Return(STATUS_OK));
    EXPECT_CALL(mock, AddNull(_, 4)).WillOnce(Return(STATUS_OK));

    const InterfacePtr<IOutputArchive>& archive = holder.archive;
    archive.AddIntegral("Data", static_cast<char>(-1));
    archive.AddIntegral("Data", static_cast<unsigned char>(255));
    archive.AddIntegral("Data", std::numeric_limits<std::uint32_t>::max());
    archive.AddIntegral("Data", std::numeric_limits<std::int32_t>::min());
    archive.AddIntegral("Data", std::numeric_limits<std::uint64_t>::max());
    archive.AddFloatingPointNumber("Data", 0.1f);
    archive.AddFloatingPointNumber("Data", 0.1);
    archive.AddBool("Data", true);
    archive.AddPointer("$Addr", address);
    archive.AddNull("Data");
}

// The data pointers are compared as addresses, so the elements have to be handed over in place,
// without a temporary copy. Counts are in elements and not in bytes: 16 for a 4 by 4 matrix, 5 for
// the vector.
TEST(OutputArchiveClient, AddArrayAndAddStringPassElementsAndCounts) {
    MockHolder<MockOutputArchive, IOutputArchive> holder;
    const Matrix<float, 4, 4> matrix;
    const std::vector<std::uint64_t> array{1, 2, 3, 4, 5};
    // The explicit length keeps the zero byte in the middle. A client that measured the text up to
    // its terminator would pass 1 instead of 3.
    const std::string text("a\0b", 3);
    EXPECT_CALL(*holder.mock, AddArray(_, 4, TYPE_MATRIX4_FLOAT, matrix.data(), 16))
        .WillOnce(Return(STATUS_OK));
    EXPECT_CALL(*holder.mock, AddArray(_, 4, TYPE_ARRAY_UINT64, array.data(), 5))
        .WillOnce(Return(STATUS_OK));
    EXPECT_CALL(*holder.mock, AddArray(_, 4, TYPE_STRING, text.data(), 3))
        .WillOnce(Return(STATUS_OK));
    EXPECT_CALL(*holder.mock, AddString(_, 4, text.data(), 3)).WillOnce(Return(STATUS_OK));
    holder.archive.AddArray("Data", matrix);
    holder.archive.AddArray("Data", array);
    holder.archive.AddArray("Data", text);
    holder.archive.AddString("Type", text);
}

// The two kinds of scope guard, for tests that hold for both.
struct InputSide : MockHolder<MockInputArchive, IInputArchive> {
    // Returns the guard by value, so the caller's variable decides when the scope ends.
    auto Open() const { return archive.Begin("Data"); }
    // The expectation has no action of its own, so calls it counts return the status set by
    // ON_CALL. Entry is made to succeed here as well, because the default answer would refuse it.
    void ExpectLeaves(int times, Status status) {
        ON_CALL(*mock, Begin).WillByDefault(Return(STATUS_OK));
        ON_CALL(*mock, End).WillByDefault(Return(status));
        EXPECT_CALL(*mock, End(NotNull())).Times(times);
    }
    // Call this after ExpectLeaves: the most recent ON_CALL for a method wins, so in the other
    // order entry would succeed again.
    void FailEntry() { ON_CALL(*mock, Begin).WillByDefault(Return(STATUS_ERROR)); }
};
// Offers the same member names as InputSide, which is all the typed tests rely on. EndScope takes
// no argument, whereas End gets a pointer to write to.
struct OutputSide : MockHolder<MockOutputArchive, IOutputArchive> {
    auto Open() const { return archive.BeginObjectScope("Data"); }
    void ExpectLeaves(int times, Status status) {
        ON_CALL(*mock, BeginObjectScope).WillByDefault(Return(STATUS_OK));
        ON_CALL(*mock, EndScope).WillByDefault(Return(status));
        EXPECT_CALL(*mock, EndScope()).Times(times);
    }
    void FailEntry() { ON_CALL(*mock, BeginObjectScope).WillByDefault(Return(STATUS_ERROR)); }
};

// Holds one side per test. The base class depends on the template parameter, so test bodies have
// to reach these members through this.
template <class Side>
class ArchiveScopeTest : public ::testing::Test {
protected:
    Side m_side;
    std::uint32_t Count() { return m_side.mock->GetRefCount(); }
};
using ScopeSides = ::testing::Types<InputSide, OutputSide>;
// Instantiates each typed test below once per side, so a rule added there has to hold for both
// guards.
TYPED_TEST_SUITE(ArchiveScopeTest, ScopeSides);

// The count goes from 1 to 2 while a guard is open. Moving passes that reference along and leaves
// it at 2, and the emptied guard must not leave the scope a second time, which the expected single
// call checks.
TYPED_TEST(ArchiveScopeTest, AGuardHoldsItsReferenceAndLeavesOnceOnDestruction) {
    this->m_side.ExpectLeaves(1, STATUS_OK);
    {
        auto scope = this->m_side.Open();
        EXPECT_EQ(this->Count(), 2u);
        auto moved = std::move(scope);  // only the guard moved to leaves
        EXPECT_EQ(this->Count(), 2u);
    }
    EXPECT_EQ(this->Count(), 1u);
}

// The two expected leaves are the first guard's destructor and the explicit Leave of the second.
// An exception escaping a destructor would normally end the process, so the failure can be seen
// only by calling Leave.
TYPED_TEST(ArchiveScopeTest, ADestructorSwallowsTheFailureThatLeaveRaises) {
    this->m_side.ExpectLeaves(2, STATUS_ERROR);
    EXPECT_NO_THROW({ auto scope = this->m_side.Open(); });
    {
        auto scope = this->m_side.Open();
        EXPECT_THROW(scope.Leave(), Exception);
        // The reference went with the attempt, and nothing leaves again.
        EXPECT_EQ(this->Count(), 1u);
        // Does nothing, as the failed attempt already used up the guard. A further call to the
        // archive would be the third and break the expected count.
        scope.Leave();
    }
    EXPECT_EQ(this->Count(), 1u);
}

// When entry is refused there is no scope to leave, so zero leaves are expected. The count of 1
// afterwards shows that a reference taken for the guard, if there was one, has been given back.
TYPED_TEST(ArchiveScopeTest, AFailedEntryMakesNoGuard) {
    this->m_side.ExpectLeaves(0, STATUS_OK);
    this->m_side.FailEntry();
    EXPECT_THROW({ auto scope = this->m_side.Open(); }, Exception);
    EXPECT_EQ(this->Count(), 1u);
}

}  // namespace
}  // namespace zu::common::test
