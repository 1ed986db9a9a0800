// A class that lists a library interface first would take that interface's
// id as its class id.
// expect: each class of a component lists an interface of its own first
#include "zu/common/api/Component.h"
#include "zu/common/api/ISerializable.h"

class IStage : public zu::common::DeclareInterface<0x1f200cf9, 0x0332, 0x6691, 0xa1, 0xbb, 0x71ba,
                                                   0xb009f3d0, zu::common::abi::IInterface> {};

class Stage final
    : public zu::common::ImplementInterface<Stage, zu::common::abi::ISerializable, IStage> {
public:
    static constexpr std::string_view ClassName = "vendor::Stage";
    zu::common::Status Serialize(zu::common::abi::IOutputArchive*) noexcept override {
        return zu::common::STATUS_OK;
    }
    zu::common::Status Deserialize(zu::common::abi::IInputArchive*) noexcept override {
        return zu::common::STATUS_OK;
    }
    zu::common::Status IsTransient(bool*) noexcept override { return zu::common::STATUS_OK; }
};

ZU_DEFINE_COMPONENT_FACTORY(Stage)
