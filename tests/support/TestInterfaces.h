/*
 * Supplies five interfaces with distinct ids and two objects that implement some of them, so tests
 * can query, call and destroy objects without library classes. Each value operation returns its
 * own constant in each object, which shows the interface and object a call reached. IAlphaPlus
 * extends IAlpha, which gives a chain of two to query along. Both objects report their destruction
 * through an int that belongs to the test and must outlive them.
 */
#pragma once

// Small interfaces and a class with several of them, for tests of the
// interface model that need no class of the library.

#include <cstdint>
#include <functional>
#include <string_view>

#include "zu/common/api/ImplementInterface.h"

namespace zu::common::test {

class IAlpha : public DeclareInterface<0x11111111, 0x1111, 0x5111, 0x81, 0x11, 0x1111, 0x11111111,
                                       abi::IInterface> {
public:
    virtual std::int32_t AlphaValue() noexcept = 0;

protected:
    // Protected, so outside code cannot delete an object through an IAlpha pointer; the interfaces
    // below do the same.
    ~IAlpha() = default;
};

class IAlphaPlus
    : public DeclareInterface<0x22222222, 0x2222, 0x5222, 0x82, 0x22, 0x2222, 0x22222222, IAlpha> {
public:
    virtual std::int32_t AlphaPlusValue() noexcept = 0;

protected:
    ~IAlphaPlus() = default;
};

class IBeta : public DeclareInterface<0x33333333, 0x3333, 0x5333, 0x83, 0x33, 0x3333, 0x33333333,
                                      abi::IInterface> {
public:
    virtual std::int32_t BetaValue() noexcept = 0;

protected:
    ~IBeta() = default;
};

class IGamma : public DeclareInterface<0x44444444, 0x4444, 0x5444, 0x84, 0x44, 0x4444, 0x44444444,
                                       abi::IInterface> {
public:
    virtual std::int32_t GammaValue() noexcept = 0;

protected:
    ~IGamma() = default;
};

// Never implemented by any test class.
class IUnrelated : public DeclareInterface<0x55555555, 0x5555, 0x5555, 0x85, 0x55, 0x5555,
                                           0x55555555, abi::IInterface> {
protected:
    ~IUnrelated() = default;
};

// Three interfaces, the first with a base of its own; counts destructions and
// can run code from its destructor.
class MultiInterfaceObject
    : public ImplementInterface<MultiInterfaceObject, IAlphaPlus, IBeta, IGamma> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::MultiInterfaceObject";

    explicit MultiInterfaceObject(int* destructions = nullptr) : m_destructions(destructions) {}
    ~MultiInterfaceObject() override {
        // Runs before the count goes up and while the members are still alive: at the first
        // destruction a callback that reads the counter still sees 0.
        if (m_onDestroy) m_onDestroy(*this);
        if (m_destructions != nullptr) ++*m_destructions;
    }

    std::int32_t AlphaValue() noexcept override { return 1; }
    std::int32_t AlphaPlusValue() noexcept override { return 2; }
    std::int32_t BetaValue() noexcept override { return 3; }
    std::int32_t GammaValue() noexcept override { return 4; }

    std::function<void(MultiInterfaceObject&)> m_onDestroy;

private:
    int* m_destructions;
};

class UncountedObject;
}  // namespace zu::common::test

// Has to stand before the class definition, which instantiates ImplementInterface for this type: a
// specialization declared after the primary template was used for it is ill-formed.
template <>
struct zu::common::UsesReferenceCounting<zu::common::test::UncountedObject> : std::false_type {};

namespace zu::common::test {
class UncountedObject : public ImplementInterface<UncountedObject, IAlpha, IBeta> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::UncountedObject";

    explicit UncountedObject(int* destructions) : m_destructions(destructions) {}
    // Counts without a null test, unlike MultiInterfaceObject, so the constructor needs a valid
    // pointer.
    ~UncountedObject() override { ++*m_destructions; }

    std::int32_t AlphaValue() noexcept override { return 10; }
    std::int32_t BetaValue() noexcept override { return 30; }

private:
    int* m_destructions;
};

}  // namespace zu::common::test
