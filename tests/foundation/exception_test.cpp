/*
 * Checks that an exception carries its status, message, file and line intact from where it is
 * raised to where it is caught, and that a guarded call turns it into a plain status. Exceptions
 * are first built by hand, then raised through the checking and throwing macros, whose message and
 * line depend on how the call is written in this source. The last test passes lambdas through
 * Guarded, out of which no exception may come.
 */
#include "zu/common/api/Exception.h"

#include <gtest/gtest.h>

#include <string>

#include "zu/common/api/Guarded.h"

namespace zu::common {
namespace {

// Gives the macros a real call to turn into text; the tests compare the message with its exact
// spelling.
Status ReturnStatus(Status status) { return status; }

TEST(Exception, NullMessageAndFileBecomeEmptyTexts) {
    const Exception e(STATUS_NOT_FOUND, nullptr, nullptr, 7);
    EXPECT_STREQ(e.what(), "");
    EXPECT_EQ(e.GetFile(), "");
    EXPECT_EQ(e.GetStatus(), STATUS_NOT_FOUND);
    EXPECT_EQ(e.GetLine(), 7u);
}

TEST(Exception, CopyKeepsEveryField) {
    std::string message = "call(a, b)";
    const Exception original(STATUS_INVALID_ARGUMENT, message.c_str(), "some/file.h", 42);
    message.assign("changed");  // the exception owns its own copy
    const Exception copy = original;
    EXPECT_STREQ(copy.what(), "call(a, b)");
    EXPECT_EQ(copy.GetFile(), "some/file.h");
    EXPECT_EQ(copy.GetLine(), 42u);
    EXPECT_EQ(copy.GetStatus(), STATUS_INVALID_ARGUMENT);
}

TEST(Exception, CheckStatusRaisesTheCallsOwnStatusAndText) {
    for (Status status : {STATUS_ERROR, STATUS_NO_INTERFACE, STATUS_INVALID_ARGUMENT,
                          STATUS_INVALID_OPERATION, STATUS_NOT_IMPLEMENTED, STATUS_NOT_FOUND}) {
        int line = 0;
        try {
            // The macro call must stay on the very next line, as the expected line number is
            // worked out from this one.
            line = __LINE__ + 1;
            CHECK_STATUS(ReturnStatus(status));
            // The checks sit in the catch block, so without this a macro that raised nothing would
            // pass.
            ADD_FAILURE() << "no exception for status " << status;
        } catch (const Exception& e) {
            EXPECT_EQ(e.GetStatus(), status);
            EXPECT_STREQ(e.what(), "ReturnStatus(status)");
            EXPECT_EQ(e.GetLine(), static_cast<std::uint64_t>(line));
            EXPECT_NE(e.GetFile().find("exception_test.cpp"), std::string::npos);
        }
    }
}

// The message is the call as written, even where it names macros that the
// compiler would expand.
#define ZU_TEST_MISSING STATUS_NOT_FOUND
TEST(Exception, CheckTextsKeepMacroNamesOfTheCall) {
    const auto messageOf = [](auto check) -> std::string {
        try {
            check();
        } catch (const Exception& e) {
            EXPECT_EQ(e.GetStatus(), STATUS_NOT_FOUND);
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ(messageOf([] { CHECK_STATUS(ReturnStatus(ZU_TEST_MISSING)); }),
              "ReturnStatus(ZU_TEST_MISSING)");
    EXPECT_EQ(messageOf([] { CHECK_STATUS_AT("some/header.h", ReturnStatus(ZU_TEST_MISSING)); }),
              "ReturnStatus(ZU_TEST_MISSING)");
}
#undef ZU_TEST_MISSING

TEST(Exception, CheckStatusEvaluatesTheCallOnceAndPassesOk) {
    int calls = 0;
    auto counted = [&calls] {
        ++calls;
        return STATUS_OK;
    };
    EXPECT_NO_THROW(CHECK_STATUS(counted()));
    EXPECT_EQ(calls, 1);
}

TEST(Exception, ThrowStatusUsesTheEnumeratorName) {
    // The return in the handler leaves the failure below for the case where nothing was raised.
    try {
        THROW_STATUS(STATUS_ERROR);
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetStatus(), STATUS_ERROR);
        EXPECT_STREQ(e.what(), "STATUS_ERROR");
        return;
    }
    ADD_FAILURE() << "THROW_STATUS did not raise";
}

TEST(Exception, BoundaryGuardReportsAnyExceptionAsError) {
    using abi::ZU_IMPL_NAMESPACE::Guarded;
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void. The raised STATUS_INVALID_ARGUMENT is not passed on: any exception becomes
    // STATUS_ERROR, while a returned status, as in the last check, goes through unchanged.
    EXPECT_EQ(Guarded([]() -> Status { ThrowException(STATUS_INVALID_ARGUMENT, "x", "f", 1); }),
              STATUS_ERROR);
    EXPECT_EQ(Guarded([]() -> Status { throw 5; }), STATUS_ERROR);
    EXPECT_EQ(Guarded([]() -> Status { throw std::bad_alloc(); }), STATUS_ERROR);
    EXPECT_EQ(Guarded([] { return STATUS_NOT_FOUND; }), STATUS_NOT_FOUND);
}

}  // namespace
}  // namespace zu::common
