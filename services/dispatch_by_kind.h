#pragma once

// An observer hears of many kinds of objects and notices through one
// callback. DispatchByKind hands the object to `handle` as the first of
// `Kinds` it is (list a derived kind before its base), so that the observer
// writes one overload per kind rather than a chain of casts.
//
//   DispatchByKind<MarkedPoint, Feature>(member, [&](auto* m) { Added(m); });
//
// False when the object is null or none of the kinds: nothing was called.
template <class... Kinds, class Object, class Handle>
bool DispatchByKind(Object* object, Handle&& handle) {
    auto tryKind = [&]<class Kind>() {
        auto* as = dynamic_cast<Kind*>(object);
        if (as) handle(as);
        return as != nullptr;
    };
    return object && (tryKind.template operator()<Kinds>() || ...);
}
