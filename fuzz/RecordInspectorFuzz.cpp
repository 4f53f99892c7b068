// The save inspector's decoder over a stored record, with stray plain keys beside it.

#include "FuzzStorage.h"
#include "store/RecordInspector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto storage = fuzz::StorageFrom(data, size, PlayerPrefsPro::kDefaultK1, PlayerPrefsPro::kDefaultK2);
    storage->LoadCommitted(u"UserID", platform::StoredValue::String(u"abc"));
    storage->LoadCommitted(u"pre_int_timer", platform::StoredValue::Int(3));
    RecordReport report =
        RecordInspector::Inspect(*storage, PlayerPrefsPro::kDefaultK1, PlayerPrefsPro::kDefaultK2, storage->Keys());
    (void)report.Ok();
    return 0;
}
