#pragma once

/// \file
/// What the client methods of both archive holders share: the exception they
/// raise, reaching the held archive and the guard that leaves an entered
/// scope.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "zu/common/api/Exception.h"
#include "zu/common/api/Status.h"

namespace zu::common {

/// What a client method of an archive holder raises when the archive answers
/// a status other than STATUS_OK: an Exception with that status, the call's
/// source text as its message (what()), and the wrapper's header and line; it
/// names as well what the call was about, the member's key or the class:
/// GetDescription() puts the three together for a host's report:
///
///     member "Gain": STATUS_NOT_FOUND (Interface<Self>()->GetScalar(...))
///     class "vendor::GainStage": STATUS_NO_INTERFACE (Interface<Self>()->CreateObject(...))
///     STATUS_ERROR (Interface<Self>()->End(&isRoot))
///
/// Threads: a value; once made it does not change, and reading it from several
/// threads at once is safe.
class ArchiveException : public Exception {
public:
    /// What the failed call was about.
    enum Subject : std::int32_t {
        SUBJECT_SCOPE = 0,   ///< the current scope (IsCurrentObject, leaving a scope)
        SUBJECT_MEMBER = 1,  ///< the member named by the key
        SUBJECT_CLASS = 2,   ///< the class an object was to be made of (CreateObject)
    };

    /// Copies key, checkText and file; a null one is taken as the empty text.
    ArchiveException(Status status, Subject subject, std::string_view key, const char* checkText,
                     const char* file, std::uint64_t line)
        : Exception(status, checkText, file, line),
          m_subject(subject),
          m_key(key),
          m_checkText(checkText != nullptr ? checkText : ""),
          m_description(Describe(status, subject, key, m_checkText)) {}

    /// What the call was about.
    Subject GetSubject() const noexcept { return m_subject; }
    /// The member's key, or the class name for SUBJECT_CLASS; empty for
    /// SUBJECT_SCOPE.
    const std::string& GetKey() const noexcept { return m_key; }
    /// The source text of the failed call, exactly as the wrapper writes it
    /// ("Interface<Self>()->GetVariant(key.data(), key.length(), variant)").
    const std::string& GetCheckText() const noexcept { return m_checkText; }
    /// The subject, the status and the check text in one line, as above.
    const std::string& GetDescription() const noexcept { return m_description; }

private:
    static std::string Describe(Status status, Subject subject, std::string_view key,
                                const std::string& checkText) {
        std::string text;
        if (subject != SUBJECT_SCOPE) {
            text = subject == SUBJECT_CLASS ? "class \"" : "member \"";
            text.append(key.data(), key.size());
            text += "\": ";
        }
        text += StatusToString(status);
        text += " (";
        text += checkText;
        text += ")";
        return text;
    }

    Subject m_subject;
    std::string m_key;
    std::string m_checkText;
    std::string m_description;
};

}  // namespace zu::common

/// Evaluates an archive call once and, when its status is not STATUS_OK,
/// raises ArchiveException with that status, the subject and key, the call's
/// source text, file and the line: the check of the archive holders' client
/// methods.
#define ZU_CHECK_ARCHIVE_CALL(file, subject, key, call)                                          \
    do {                                                                                         \
        const ::zu::common::Status zuArchiveStatus_ = (call);                                    \
        if (zuArchiveStatus_ != ::zu::common::STATUS_OK)                                         \
            throw ::zu::common::ArchiveException(zuArchiveStatus_,                               \
                                                 ::zu::common::ArchiveException::subject, (key), \
                                                 #call, (file), __LINE__);                       \
    } while (false)

namespace zu::common::detail {

/// The archive behind a holder; an empty holder raises ArchiveException with
/// STATUS_INVALID_ARGUMENT instead of being called through.
template <class Holder>
auto* HeldArchive(const Holder& holder, const char* file, std::uint64_t line) {
    auto* archive = holder.Get();
    if (archive == nullptr)
        throw ArchiveException(STATUS_INVALID_ARGUMENT, ArchiveException::SUBJECT_SCOPE, {},
                               "Interface<Self>() != nullptr", file, line);
    return archive;
}

/// Leaves an entered archive scope (through the holder's member LeaveScope)
/// when destroyed, where a failure is swallowed; Leave does it earlier and
/// raises. Holds its own reference to the archive until the scope is left.
template <class Holder, auto LeaveScope>
class [[nodiscard]] ArchiveScope {
public:
    explicit ArchiveScope(const Holder& archive) noexcept : m_archive(archive) {}
    ArchiveScope(ArchiveScope&& other) noexcept = default;
    ArchiveScope(const ArchiveScope&) = delete;
    ArchiveScope& operator=(const ArchiveScope&) = delete;
    ArchiveScope& operator=(ArchiveScope&&) = delete;

    ~ArchiveScope() {
        try {
            Leave();
        } catch (...) {
            // A destructor must not raise; Leave reports the failure to
            // callers that need it.
        }
    }

    /// Leaves the scope now, once: the reference is dropped whether or not
    /// the archive accepts.
    void Leave() {
        Holder archive(std::move(m_archive));
        if (archive) (archive.*LeaveScope)();
    }

private:
    Holder m_archive;
};

}  // namespace zu::common::detail
