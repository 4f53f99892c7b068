#pragma once

#include <cstddef>
#include <type_traits>

// The per-runtime state of the game and the SDK (their static tables), all in one list:
// Runtime::Global<T> does not compile for a type missing from it, so the list is the whole of
// a "process"'s state by construction. The types live in the layers above and are only named
// here.

namespace Tamber {
class GameData;                        ///< the game record
struct SavedRecordTexts;               ///< the game record's JSON as last saved, field by field
struct EventManagerTables;             ///< the event bus's four tables
template <class T>
struct InstanceManagerCache;           ///< each game singleton's component
struct SettingsState;                  ///< the sound and vibration switches
struct FloatingTextFacing;             ///< the floating texts' shared facing
namespace RewardedAds {
struct Hook;                           ///< the SDK's rewarded-ad handler
}  // namespace RewardedAds
}  // namespace Tamber
namespace store {
struct Bank;                           ///< the preference bank
}  // namespace store
namespace Orvel::SDK {
template <class T>
struct SingletonRegistration;          ///< each SDK singleton's Instance
}  // namespace Orvel::SDK
struct OrvelAdjustEventTokenTable;     ///< the attribution event tokens
namespace app {
class TemplateOrigins;                 ///< the template each object came from
}  // namespace app

namespace engine {

template <class... T>
struct TypeList {};
template <template <class> class... F>
struct TemplateList {};

/// The types kept by Runtime::Global.
using GlobalStates = TypeList<Tamber::GameData, Tamber::EventManagerTables, Tamber::SettingsState,
                              Tamber::FloatingTextFacing, Tamber::RewardedAds::Hook, store::Bank,
                              OrvelAdjustEventTokenTable, app::TemplateOrigins, Tamber::SavedRecordTexts>;
/// The templates whose every instance Runtime::Global keeps (one per singleton class).
using GlobalStateFamilies = TemplateList<Tamber::InstanceManagerCache, Orvel::SDK::SingletonRegistration>;

namespace detail {
template <class T, class List>
struct InTypeList;
template <class T, class... Ts>
struct InTypeList<T, TypeList<Ts...>> : std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};

template <class T, template <class> class F>
struct IsInstanceOf : std::false_type {};
template <class A, template <class> class F>
struct IsInstanceOf<F<A>, F> : std::true_type {};

template <class T, class List>
struct IndexInTypeList;
template <class T, class... Ts>
struct IndexInTypeList<T, TypeList<Ts...>> {
    static constexpr size_t value = [] {
        constexpr bool same[] = {std::is_same_v<T, Ts>...};
        size_t i = 0;
        while (i < sizeof...(Ts) && !same[i]) i++;
        return i;
    }();
};
template <class List>
struct TypeListSize;
template <class... Ts>
struct TypeListSize<TypeList<Ts...>> : std::integral_constant<size_t, sizeof...(Ts)> {};

template <class T, class List>
struct InFamilies;
template <class T, template <class> class... Fs>
struct InFamilies<T, TemplateList<Fs...>> : std::bool_constant<(IsInstanceOf<T, Fs>::value || ...)> {};
}  // namespace detail

/// True for a type Runtime::Global may keep.
template <class T>
inline constexpr bool kIsGlobalState =
    detail::InTypeList<T, GlobalStates>::value || detail::InFamilies<T, GlobalStateFamilies>::value;

/// How many types GlobalStates lists.
inline constexpr size_t kGlobalStateCount = detail::TypeListSize<GlobalStates>::value;
/// A listed type's place in GlobalStates (kGlobalStateCount for any other type): a number the
/// compiler knows, so that Runtime::Global of a listed type reads its slot with no check.
template <class T>
inline constexpr size_t kGlobalStateIndex = detail::IndexInTypeList<T, GlobalStates>::value;

}  // namespace engine
