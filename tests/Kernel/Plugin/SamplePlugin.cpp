/*
 * Builds the library that the plug-in test copies and loads: its exported entry point offers the
 * host one value plug-in for the sample type and one for kLong.
 */
#include "ORK/publ/Kernel/ORK_I_Plugin.h"

namespace ork::test {
namespace {

class SamplePlugin final : public I_Plugin_Value {
public:
    explicit SamplePlugin(EValueType inType) : mType(inType) {}

    EPluginKind get_Kind() const override { return EPluginKind::kValue; }
    EValueType get_ValueType() const override { return mType; }

    ValueMaker get_ValueFactory() const override {
        return [](const ValueOptions&) { return CreateValueString(u"from the plug-in"); };
    }

private:
    EValueType mType;
};

}  // namespace

extern "C" [[gnu::visibility("default")]] void Initialize(smart_ptr<I_PluginHost> inHost) {
    inHost->RegisterPlugin(MakeRef<SamplePlugin>(EValueType{SAMPLE_TYPE_CODE}));
    // The loading test counts one plug-in, of the sample type, so this second one must not be
    // kept.
    inHost->RegisterPlugin(MakeRef<SamplePlugin>(EValueType::kLong));
}

}  // namespace ork::test
