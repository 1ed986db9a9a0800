// A plain parameter collection is written into documents: without
// ISerializable it would be saved as an address that never reads back.
// expect: a parameter collection is written into documents: list ISerializable
#include "zu/common/api/ImplementWithMixins.h"
#include "zu/common/api/ParameterCollectionImpl.h"

class ISettings
    : public zu::common::DeclareInterface<0x1f200cf9, 0x0332, 0x6691, 0xa1, 0xbb, 0x71ba,
                                          0xb009f3d0, zu::common::abi::IParameterCollection> {};

class Settings final : public zu::common::ImplementWithMixins<
                           Settings, zu::common::detail::InterfaceList<ISettings>,
                           zu::common::abi::ZU_IMPL_NAMESPACE::ParameterCollectionImpl> {
public:
    static constexpr std::string_view ClassName = "vendor::Settings";
};

Settings* settings = nullptr;
int size = sizeof(Settings);
