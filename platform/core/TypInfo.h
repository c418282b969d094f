// Published-property reflection and the class registry.
//
// Each class declares its published properties once, in a table built in its
// source file; descendants inherit the table and extend it. Form files, the
// designer host and the property editors all read that one table.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Exception.h"

namespace platform {

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;

enum class TPropKind { Integer, Boolean, Text, Enumeration, Set, Component, Persistent, Collection, Strings, Event };

struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    // Member names of an enumeration or of a set's enumeration, by ordinal.
    std::vector<std::string> Names;
    // Identifiers an integer may be written as (colours).
    std::vector<std::pair<std::string, int64_t>> Idents;
    // The class a component reference must be of (a function, so that a
    // class may refer to its own kind).
    const struct TClassInfo& (*RefClass)() = nullptr;

    std::function<int64_t(TObject&)> GetOrd;            // Integer, Boolean, Enumeration, Set (bits)
    std::function<void(TObject&, int64_t)> SetOrd;
    std::function<std::string(TObject&)> GetText;       // Text
    std::function<void(TObject&, const std::string&)> SetText;
    std::function<TComponent*(TObject&)> GetRef;        // Component
    std::function<void(TObject&, TComponent*)> SetRef;
    std::function<TPersistent*(TObject&)> GetObject;    // Persistent, Collection, Strings
    std::function<std::string(TObject&)> GetHandlerName; // Event
    // Binds the handler (nullptr clears); raises when its signature differs.
    std::function<void(TObject&, const std::any*, const std::string&)> SetHandler;
    // Whether form files store the value; none means always.
    std::function<bool(TObject&)> Stored;

    // Ordinal of an enumeration member name, -1 when unknown (case-insensitive).
    int OrdinalOf(const std::string& Member) const;
};

struct TClassInfo {
    std::string Name;
    const TClassInfo* Parent = nullptr;
    std::vector<TPropInfo> OwnProperties;
    std::function<TComponent*(TComponent* Owner)> CreateComponent;     // none for abstract classes
    std::function<TCollectionItem*(TCollection* Owner)> CreateItem;  // collection items

    // Inherited properties first, in declared order; a redeclared name keeps
    // its inherited place.
    std::vector<const TPropInfo*> Properties() const;
    const TPropInfo* FindProperty(const std::string& PropName) const;
    bool InheritsFrom(const TClassInfo& Other) const;
};

// The class registry: classes register when their library is loaded.
void RegisterClassInfo(const TClassInfo& Info);
const TClassInfo* FindClassInfo(const std::string& ClassName);
// Raises "Class '<name>' not found." for an unknown or abstract class.
TComponent* CreateComponentByName(const std::string& ClassName, TComponent* Owner);

// Builds a class's property table from its getters and setters, which may be
// member function pointers or callables taking the object.
template <class T>
class TPropsBuilder {
public:
    explicit TPropsBuilder(TClassInfo& Info) : FInfo(Info) {}

    template <class G, class S>
    TPropsBuilder& Int(const std::string& N, G Get, S Set,
                       std::vector<std::pair<std::string, int64_t>> Idents = {}) {
        TPropInfo& P = Add(N, TPropKind::Integer);
        P.Idents = std::move(Idents);
        P.GetOrd = [Get](TObject& O) { return int64_t(std::invoke(Get, Self(O))); };
        P.SetOrd = [Set](TObject& O, int64_t V) { std::invoke(Set, Self(O), static_cast<int>(V)); };
        return *this;
    }
    template <class G, class S>
    TPropsBuilder& Bool(const std::string& N, G Get, S Set) {
        TPropInfo& P = Add(N, TPropKind::Boolean);
        P.GetOrd = [Get](TObject& O) { return int64_t(bool(std::invoke(Get, Self(O)))); };
        P.SetOrd = [Set](TObject& O, int64_t V) { std::invoke(Set, Self(O), V != 0); };
        return *this;
    }
    template <class G, class S>
    TPropsBuilder& Text(const std::string& N, G Get, S Set) {
        TPropInfo& P = Add(N, TPropKind::Text);
        P.GetText = [Get](TObject& O) { return std::string(std::invoke(Get, Self(O))); };
        P.SetText = [Set](TObject& O, const std::string& V) { std::invoke(Set, Self(O), V); };
        return *this;
    }
    template <class E, class G, class S>
    TPropsBuilder& Enum(const std::string& N, std::vector<std::string> Names, G Get, S Set) {
        TPropInfo& P = Add(N, TPropKind::Enumeration);
        P.Names = std::move(Names);
        P.GetOrd = [Get](TObject& O) { return int64_t(static_cast<int>(E(std::invoke(Get, Self(O))))); };
        P.SetOrd = [Set](TObject& O, int64_t V) { std::invoke(Set, Self(O), static_cast<E>(V)); };
        return *this;
    }
    template <class SetT, class G, class S>
    TPropsBuilder& SetOf(const std::string& N, std::vector<std::string> Names, G Get, S Set) {
        TPropInfo& P = Add(N, TPropKind::Set);
        P.Names = std::move(Names);
        P.GetOrd = [Get](TObject& O) { return int64_t(SetT(std::invoke(Get, Self(O))).ToBits()); };
        P.SetOrd = [Set](TObject& O, int64_t V) { std::invoke(Set, Self(O), SetT::FromBits(uint64_t(V))); };
        return *this;
    }
    template <class C, class G, class S>
    TPropsBuilder& Ref(const std::string& N, G Get, S Set) {
        TPropInfo& P = Add(N, TPropKind::Component);
        P.RefClass = &C::StaticClass;
        P.GetRef = [Get](TObject& O) -> TComponent* { return std::invoke(Get, Self(O)); };
        P.SetRef = [Set](TObject& O, TComponent* V) {
            C* Typed = nullptr;
            if (V) {
                Typed = dynamic_cast<C*>(V);
                if (!Typed) throw EInvalidCast("Invalid class typecast.");
            }
            std::invoke(Set, Self(O), Typed);
        };
        return *this;
    }
    template <class G>
    TPropsBuilder& Object(const std::string& N, G Get) { return Sub(N, TPropKind::Persistent, Get); }
    template <class G>
    TPropsBuilder& Collection(const std::string& N, G Get) { return Sub(N, TPropKind::Collection, Get); }
    template <class G>
    TPropsBuilder& Strings(const std::string& N, G Get) { return Sub(N, TPropKind::Strings, Get); }

    template <class Ev, class C>
    TPropsBuilder& Event(const std::string& N, Ev C::*Member) {
        static_assert(std::is_base_of_v<C, T>, "the event belongs to the class or an ancestor");
        TPropInfo& P = Add(N, TPropKind::Event);
        P.GetHandlerName = [Member](TObject& O) { return (Self(O).*Member).HandlerName(); };
        P.SetHandler = [Member, N](TObject& O, const std::any* H, const std::string& Name) {
            Ev& E = Self(O).*Member;
            if (!H) {
                E.Clear();
                return;
            }
            auto* Fn = std::any_cast<typename Ev::Function>(H);
            if (!Fn) throw Exception("Event handler '" + Name + "' does not match event '" + N + "'.");
            E.Assign(*Fn, Name);
        };
        return *this;
    }

    // The last declared property is stored only while Pred holds.
    template <class Pr>
    TPropsBuilder& StoredIf(Pr Pred) {
        VELT_ASSERT(!FInfo.OwnProperties.empty());
        FInfo.OwnProperties.back().Stored = [Pred](TObject& O) { return bool(std::invoke(Pred, Self(O))); };
        return *this;
    }

private:
    static T& Self(TObject& O) { return static_cast<T&>(O); }
    TPropInfo& Add(const std::string& N, TPropKind K) {
        TPropInfo Fresh;
        Fresh.Name = N;
        Fresh.Kind = K;
        for (auto& P : FInfo.OwnProperties)
            if (P.Name == N) return P = std::move(Fresh);
        FInfo.OwnProperties.push_back(std::move(Fresh));
        return FInfo.OwnProperties.back();
    }
    template <class G>
    TPropsBuilder& Sub(const std::string& N, TPropKind K, G Get) {
        TPropInfo& P = Add(N, K);
        P.GetObject = [Get](TObject& O) -> TPersistent* { return std::invoke(Get, Self(O)); };
        return *this;
    }
    TClassInfo& FInfo;
};

template <class T>
TClassInfo MakeClassInfo(const char* Name, const TClassInfo* Parent,
                         void (*Declare)(TPropsBuilder<T>&)) {
    TClassInfo Info;
    Info.Name = Name;
    Info.Parent = Parent;
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TComponent*>)
        Info.CreateComponent = [](TComponent* Owner) -> TComponent* { return new T(Owner); };
    if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, TCollection*>)
        Info.CreateItem = [](TCollection* Owner) -> TCollectionItem* { return new T(Owner); };
    if (Declare) {
        TPropsBuilder<T> B(Info);
        Declare(B);
    }
    return Info;
}

template <class T>
struct TClassRegistrar {
    TClassRegistrar() { RegisterClassInfo(T::StaticClass()); }
};

} // namespace platform

// In a class body: its class information and the name of its ancestor.
#define VELT_CLASS(Class, Base)                                                   \
public:                                                                           \
    using inherited = Base;                                                       \
    static const ::platform::TClassInfo& StaticClass();                           \
    const ::platform::TClassInfo& ClassInfo() const override { return StaticClass(); } \
                                                                                  \
private:

// In the source file: the class's published properties, declared once, and
// its registration by name.
#define VELT_PUBLISHED(Class, Base, Params)                                            \
    static void Class##_Declare(::platform::TPropsBuilder<Class>& Params);             \
    const ::platform::TClassInfo& Class::StaticClass() {                               \
        static const ::platform::TClassInfo Info =                                     \
            ::platform::MakeClassInfo<Class>(#Class, &Base::StaticClass(), &Class##_Declare); \
        return Info;                                                                   \
    }                                                                                  \
    static ::platform::TClassRegistrar<Class> Class##_Registrar;                       \
    static void Class##_Declare(::platform::TPropsBuilder<Class>& Params)
