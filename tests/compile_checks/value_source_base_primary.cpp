// The ready base of a value source takes the component's own interface,
// derived from IValueSource.
// expect: the primary interface of a value source derives from IValueSource
#include "zu/common/api/ValueSourceImpl.h"

class IStage : public zu::common::DeclareInterface<0x1f200cf9, 0x0332, 0x6691, 0xa1, 0xbb, 0x71ba,
                                                   0xb009f3d0, zu::common::abi::IInterface> {};

class Stage final : public zu::common::abi::ZU_IMPL_NAMESPACE::ValueSourceBase<Stage, IStage> {
public:
    static constexpr std::string_view ClassName = "vendor::Stage";
    static constexpr std::string_view SourceName = "Stage";
};

int size = sizeof(Stage);
