// Two classes of one component under one class name: creation by name would
// always choose the first.
// expect: two classes of one factory share a class name
#include "zu/common/api/Component.h"

class IFirst : public zu::common::DeclareInterface<0x1f200cf9, 0x0332, 0x6691, 0xa1, 0xbb, 0x71ba,
                                                   0xb009f3d0, zu::common::abi::IInterface> {};
class ISecond : public zu::common::DeclareInterface<0x1f200cf9, 0x0332, 0x6691, 0xa1, 0xbb, 0x71ba,
                                                    0xb009f3d1, zu::common::abi::IInterface> {};

class First final : public zu::common::ImplementInterface<First, IFirst> {
public:
    static constexpr std::string_view ClassName = "vendor::Stage";
};
class Second final : public zu::common::ImplementInterface<Second, ISecond> {
public:
    static constexpr std::string_view ClassName = "vendor::Stage";
};

ZU_DEFINE_COMPONENT_FACTORY(First, Second)
