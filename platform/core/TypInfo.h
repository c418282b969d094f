// Published-property reflection and the class registry.
//
// Each class declares its published properties once, in a table built in its
// source file; descendants inherit the table and extend it. Form files, the
// designer host and the property editors all read that one table.
//
// Sections: names of enumerations; property and class information; the
// class registry; the table builder and property groups; the class macros.
#pragma once

#include <any>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/Set.h"

namespace platform {

// ---- Names of enumerations ---------------------------------------------------
//
// An enumeration's member names stand beside its declaration, once:
//
//   enum class TComboBoxStyle { csDropDown, csSimple, ... };
//   VELT_ENUM_NAMES(TComboBoxStyle, csDropDown, csSimple, ...)
//
// The names must list every member by ordinal (checked when compiled), and
// the macro goes in the enumeration's own namespace. Published properties,
// form files, the designer and code all read these names.

/// The member names of one enumeration, made once by VELT_ENUM_NAMES;
/// published properties, form files and the designer read them. Names are
/// matched ignoring ASCII case.
struct TEnumTypeInfo {
    std::string Name;               ///< the enumeration's type name
    std::vector<std::string> Names; ///< member names by ordinal

    /// Ordinal of a member name (case-insensitive), -1 when unknown.
    int OrdinalOf(const std::string& Member) const;
    /// As OrdinalOf, raising "'x' is not a member of T (a, b)." when unknown.
    int CheckedOrdinalOf(const std::string& Member) const;
    /// Raises for an ordinal outside the enumeration.
    const std::string& NameOf(int64_t Ordinal) const;
    /// "a, b, c", for messages and the designer.
    std::string MemberList() const;
};

namespace detail {
/// Splits the macro's stringised member list ("a, b, c").
TEnumTypeInfo MakeEnumTypeInfo(const char* TypeName, const char* MemberList);

/// The members are listed by ordinal from 0; VELT_ENUM_NAMES checks it when
/// compiled.
template <class E, size_t N>
constexpr bool ListedByOrdinal(const E (&Members)[N]) {
    for (size_t I = 0; I < N; ++I)
        if (static_cast<std::underlying_type_t<E>>(Members[I]) != static_cast<std::underlying_type_t<E>>(I))
            return false;
    return true;
}
} // namespace detail

/// Whether E's names were declared with VELT_ENUM_NAMES (found beside E).
template <class E>
concept HasEnumNames = std::is_enum_v<E> && requires(E* P) {
    { VeltEnumTypeInfo(P) } -> std::same_as<const TEnumTypeInfo&>;
};

/// The names of E, as VELT_ENUM_NAMES declared them.
template <class E>
struct TEnumInfo {
    /// E's names; a compile error when E has none.
    static const TEnumTypeInfo& Info() {
        static_assert(HasEnumNames<E>, "the enumeration has no names: put VELT_ENUM_NAMES beside its declaration");
        return VeltEnumTypeInfo(static_cast<E*>(nullptr));
    }
};

/// The member names of E, by ordinal.
template <class E>
const std::vector<std::string>& EnumNames() { return TEnumInfo<E>::Info().Names; }
/// The name of a member; raises for a value outside the enumeration.
template <class E>
const std::string& EnumName(E Value) { return TEnumInfo<E>::Info().NameOf(int64_t(Value)); }
/// The ordinal of a member name (case-insensitive), -1 when unknown.
template <class E>
int EnumOrdinal(const std::string& Member) { return TEnumInfo<E>::Info().OrdinalOf(Member); }
/// The member of that name; raises for a name that is not one.
template <class E>
E EnumValue(const std::string& Member) { return static_cast<E>(TEnumInfo<E>::Info().CheckedOrdinalOf(Member)); }

/// The enumeration and width of a set type.
template <class SetT>
struct TSetTraits;
/// A Set's enumeration and width.
template <class E, unsigned Bits>
struct TSetTraits<Set<E, Bits>> {
    using Element = E;                     ///< the enumeration
    static constexpr unsigned Width = Bits; ///< how many members it can hold
};

// ---- Property and class information --------------------------------------------

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class TCollectionItem;

/// What a published property holds, which says how form files write it
/// and which editor the designer gives it.
enum class TPropKind {
    Integer,     ///< an int, in decimal or by a name of Idents (colours)
    Boolean,     ///< False or True
    Text,        ///< a UTF-8 text, in apostrophes
    Enumeration, ///< one member, by name
    Set,         ///< a set of members, [a, b]
    Component,   ///< a reference to another component, by name (not owned)
    Persistent,  ///< a sub-object the object owns, written by its own properties
    Collection,  ///< a TCollection the object owns, written as its items
    Strings,     ///< a TStrings the object owns, written as ('a' 'b')
    Event        ///< an Event, written as its handler's name
};

/// One published property: its name, its kind and how to get and set it on
/// an object of the class. TPropsBuilder makes it in the class's table; form
/// files, the designer and the property editors use it. The functions take
/// the object as TObject& and cast it without a check: give them only
/// objects of a class that publishes the property. Only the functions of the
/// property's kind are set.
struct TPropInfo {
    std::string Name;                    ///< as form files and the designer write it
    TPropKind Kind = TPropKind::Integer; ///< what it holds
    /// Member names of an enumeration or of a set's enumeration, by ordinal,
    /// taken from the enumeration's names; EnumType is that enumeration.
    ///@{
    std::vector<std::string> Names;
    const TEnumTypeInfo* EnumType = nullptr;
    ///@}
    /// Identifiers an integer may be written as (colours).
    std::vector<std::pair<std::string, int64_t>> Idents;
    /// The class a component reference must be of (a function, so that a
    /// class may refer to its own kind).
    const struct TClassInfo& (*RefClass)() = nullptr;

    /// Integer, Boolean, Enumeration, Set (bits): the value as a number.
    ///@{
    std::function<int64_t(TObject&)> GetOrd;
    std::function<void(TObject&, int64_t)> SetOrd;
    ///@}
    /// Text: the value.
    ///@{
    std::function<std::string(TObject&)> GetText;
    std::function<void(TObject&, const std::string&)> SetText;
    ///@}
    /// Component: the referred component or none; SetRef raises EInvalidCast
    /// for a component that is not of RefClass.
    ///@{
    std::function<TComponent*(TObject&)> GetRef;
    std::function<void(TObject&, TComponent*)> SetRef;
    ///@}
    std::function<TPersistent*(TObject&)> GetObject;    ///< Persistent, Collection, Strings: the owned object
    std::function<std::string(TObject&)> GetHandlerName; ///< Event: the bound handler's name
    /// The handler type an event takes (a std::function); a form's handlers
    /// of this type are the ones it can be bound to.
    const std::type_info* HandlerType = nullptr;
    /// Binds the handler; none with a name keeps just the name (a form at
    /// design time), none without one clears. Raises when its signature differs.
    std::function<void(TObject&, const std::any*, const std::string&)> SetHandler;
    /// Whether form files store the value; none means always. A stored value
    /// is written only where it differs from a freshly constructed instance's.
    std::function<bool(TObject&)> Stored;

    /// Ordinal of an enumeration member name, -1 when unknown (case-insensitive).
    int OrdinalOf(const std::string& Member) const;
};

/// What is known of a class at run time: its name, its ancestor, its own
/// published properties and how to create one. VELT_PUBLISHED makes it once,
/// in the class's source file, and registers it by name; it lives as long as
/// the program (classes are never unregistered).
struct TClassInfo {
    std::string Name;                     ///< the class name ("TDBGrid")
    const TClassInfo* Parent = nullptr;   ///< the ancestor's; none for TObject
    std::vector<TPropInfo> OwnProperties; ///< declared by this class, not inherited
    std::function<TComponent*(TComponent* Owner)> CreateComponent;     ///< none for abstract classes
    std::function<TCollectionItem*(TCollection* Owner)> CreateItem;  ///< collection items

    /// Inherited properties first, in declared order; a redeclared name keeps
    /// its inherited place.
    std::vector<const TPropInfo*> Properties() const;
    /// The property of that name, ignoring ASCII case: this class's own
    /// first, then its ancestors'. NULL when there is none.
    const TPropInfo* FindProperty(const std::string& PropName) const;
    /// This class is Other or a descendant of it.
    bool InheritsFrom(const TClassInfo& Other) const;
};

// ---- The class registry ------------------------------------------------------------

/// Classes register when their library is loaded; a second class of a
/// registered name raises ("A class named X is already registered."), the
/// same one again does nothing. Names ignore ASCII case. The registry may be
/// used from any thread: a library may be loaded on any. Info is not
/// copied: it must live as long as the program.
void RegisterClassInfo(const TClassInfo& Info);
/// The registered class of that name, ignoring ASCII case, or NULL.
const TClassInfo* FindClassInfo(const std::string& ClassName);
/// Every registered class, in the order of their names.
std::vector<const TClassInfo*> RegisteredClasses();
/// A new component of the registered class ClassName, owned by Owner (the
/// caller frees it when Owner is NULL). Raises "Class '`<name>`' not found."
/// for an unknown or abstract class.
TComponent* CreateComponentByName(const std::string& ClassName, TComponent* Owner);

// ---- The table builder and property groups --------------------------------------
///
/// Builds a class's property table from its getters and setters, which may be
/// member function pointers or callables taking the object.
///
/// A standard group of properties is declared once, for the base class that
/// holds its getters and setters, with VELT_PUBLISHED_GROUP; a descendant
/// publishes the group by calling it with its own builder:
///
///     VELT_PUBLISHED(TDBSortComboBox, TCustomComboBox, P) {
///         PublishComboBoxProperties(P);
///         P.Ref<TDataSource>("DataSource", ...);
///     }
///
/// Properties are listed in the order declared; a name declared again (in
/// the same table) replaces the earlier declaration. Each call returns the
/// builder, so declarations chain.
template <class T>
class TPropsBuilder {
public:
    /// Fills Info's own properties.
    explicit TPropsBuilder(TClassInfo& Info) : FInfo(Info) {}
    /// A descendant's builder used for its base: a property group.
    template <class D>
        requires(std::is_base_of_v<T, D> && !std::is_same_v<T, D>)
    TPropsBuilder(TPropsBuilder<D>& Descendant) : FInfo(Descendant.FInfo) {}

    /// An Integer property; Idents are names it may be written as (colours).
    /// Set is given an int.
    template <class G, class S>
    TPropsBuilder& Int(const std::string& N, G Get, S Set,
                       std::vector<std::pair<std::string, int64_t>> Idents = {}) {
        TPropInfo& P = Add(N, TPropKind::Integer);
        P.Idents = std::move(Idents);
        P.GetOrd = [Get](TObject& O) { return int64_t(std::invoke(Get, Self(O))); };
        P.SetOrd = [Set](TObject& O, int64_t V) { std::invoke(Set, Self(O), static_cast<int>(V)); };
        return *this;
    }
    /// A Boolean property.
    template <class G, class S>
    TPropsBuilder& Bool(const std::string& N, G Get, S Set) {
        TPropInfo& P = Add(N, TPropKind::Boolean);
        P.GetOrd = [Get](TObject& O) { return int64_t(bool(std::invoke(Get, Self(O)))); };
        P.SetOrd = [Set](TObject& O, int64_t V) { std::invoke(Set, Self(O), V != 0); };
        return *this;
    }
    /// A Text property.
    template <class G, class S>
    TPropsBuilder& Text(const std::string& N, G Get, S Set) {
        TPropInfo& P = Add(N, TPropKind::Text);
        P.GetText = [Get](TObject& O) { return std::string(std::invoke(Get, Self(O))); };
        P.SetText = [Set](TObject& O, const std::string& V) { std::invoke(Set, Self(O), V); };
        return *this;
    }
    /// An Enumeration property of the enumeration E, given explicitly
    /// (`P.Enum<TAlignment>(...)`). The member names come from the
    /// enumeration's VELT_ENUM_NAMES.
    template <class E, class G, class S>
    TPropsBuilder& Enum(const std::string& N, G Get, S Set) {
        static_assert(HasEnumNames<E>, "the enumeration has no names: put VELT_ENUM_NAMES beside its declaration");
        TPropInfo& P = Add(N, TPropKind::Enumeration);
        P.EnumType = &TEnumInfo<E>::Info();
        P.Names = P.EnumType->Names;
        P.GetOrd = [Get](TObject& O) { return int64_t(static_cast<int>(E(std::invoke(Get, Self(O))))); };
        P.SetOrd = [Set](TObject& O, int64_t V) { std::invoke(Set, Self(O), static_cast<E>(V)); };
        return *this;
    }
    /// A Set property of the set type SetT, given explicitly; its
    /// enumeration needs VELT_ENUM_NAMES and at most as many members as the
    /// set is wide (EAssertionFailed otherwise).
    template <class SetT, class G, class S>
    TPropsBuilder& SetOf(const std::string& N, G Get, S Set) {
        using E = typename TSetTraits<SetT>::Element;
        static_assert(HasEnumNames<E>, "the set's enumeration has no names: put VELT_ENUM_NAMES beside it");
        TPropInfo& P = Add(N, TPropKind::Set);
        P.EnumType = &TEnumInfo<E>::Info();
        // A member beyond the set's width could never be stored.
        VELT_ASSERT(P.EnumType->Names.size() <= TSetTraits<SetT>::Width);
        P.Names = P.EnumType->Names;
        P.GetOrd = [Get](TObject& O) { return int64_t(SetT(std::invoke(Get, Self(O))).ToBits()); };
        P.SetOrd = [Set](TObject& O, int64_t V) { std::invoke(Set, Self(O), SetT::FromBits(uint64_t(V))); };
        return *this;
    }
    /// A Component property referring to a component of class C, given
    /// explicitly; setting one of another class raises EInvalidCast.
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
    /// A sub-object the object owns and keeps (a font, a collection, a
    /// string list): there is only a getter, and form files and the designer
    /// change the object's contents, never the object.
    ///@{
    template <class G>
    TPropsBuilder& Object(const std::string& N, G Get) { return Sub(N, TPropKind::Persistent, Get); }
    template <class G>
    TPropsBuilder& Collection(const std::string& N, G Get) { return Sub(N, TPropKind::Collection, Get); }
    template <class G>
    TPropsBuilder& Strings(const std::string& N, G Get) { return Sub(N, TPropKind::Strings, Get); }
    ///@}

    /// An Event property: Member is an Event of the class or of an ancestor.
    /// A form file binds it to the root's handler of that name; a handler of
    /// another signature raises "Event handler 'x' does not match event 'y'.".
    template <class Ev, class C>
    TPropsBuilder& Event(const std::string& N, Ev C::*Member) {
        static_assert(std::is_base_of_v<C, T>, "the event belongs to the class or an ancestor");
        TPropInfo& P = Add(N, TPropKind::Event);
        P.HandlerType = &typeid(typename Ev::Function);
        P.GetHandlerName = [Member](TObject& O) { return (Self(O).*Member).HandlerName(); };
        P.SetHandler = [Member, N](TObject& O, const std::any* H, const std::string& Name) {
            Ev& E = Self(O).*Member;
            if (!H) {
                // A name without code: a form read at design time keeps it.
                if (Name.empty())
                    E.Clear();
                else
                    E.Assign(nullptr, Name);
                return;
            }
            auto* Fn = std::any_cast<typename Ev::Function>(H);
            if (!Fn) throw Exception("Event handler '" + Name + "' does not match event '" + N + "'.");
            E.Assign(*Fn, Name);
        };
        return *this;
    }

    /// The last declared property is stored only while Pred holds.
    template <class Pr>
    TPropsBuilder& StoredIf(Pr Pred) {
        VELT_ASSERT(!FInfo.OwnProperties.empty());
        FInfo.OwnProperties.back().Stored = [Pred](TObject& O) { return bool(std::invoke(Pred, Self(O))); };
        return *this;
    }

private:
    template <class>
    friend class TPropsBuilder;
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

/// T's class information, for VELT_PUBLISHED: named Name, derived from
/// Parent, with the properties Declare declares. T can be created by name
/// when it is concrete and constructible from a TComponent* owner (a
/// component) or from a TCollection* (a collection item).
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

/// Registers T's class when it is constructed: VELT_PUBLISHED makes a
/// static one, so a class registers when its library is loaded.
template <class T>
struct TClassRegistrar {
    /// Registers T::StaticClass().
    TClassRegistrar() { RegisterClassInfo(T::StaticClass()); }
};

} // namespace platform

/// In a class body, first: its class information (StaticClass, ClassInfo)
/// and `inherited`, the name of its ancestor. It ends in private:, so a
/// public: follows it. The class's source file defines StaticClass with
/// VELT_PUBLISHED.
#define VELT_CLASS(Class, Base)                                                   \
public:                                                                           \
    using inherited = Base;                                                       \
    static const ::platform::TClassInfo& StaticClass();                           \
    const ::platform::TClassInfo& ClassInfo() const override { return StaticClass(); } \
                                                                                  \
private:

/// In the source file: the class's published properties, declared once, and
/// its registration by name. The body that follows declares them on the
/// builder Params; an empty body publishes nothing beyond the ancestor's.
///
///     VELT_PUBLISHED(TTable, TDBDataSet, P) {
///         P.Text("TableName", &TTable::TableName, &TTable::SetTableName);
///     }
#define VELT_PUBLISHED(Class, Base, Params)                                            \
    static void Class##_Declare(::platform::TPropsBuilder<Class>& Params);             \
    const ::platform::TClassInfo& Class::StaticClass() {                               \
        static const ::platform::TClassInfo Info =                                     \
            ::platform::MakeClassInfo<Class>(#Class, &Base::StaticClass(), &Class##_Declare); \
        return Info;                                                                   \
    }                                                                                  \
    static ::platform::TClassRegistrar<Class> Class##_Registrar;                       \
    static void Class##_Declare(::platform::TPropsBuilder<Class>& Params)

/// A standard group of published properties of Class, declared once; the
/// header declares it as
///
///     void Group(::platform::TPropsBuilder<Class> Params);
///
/// and each class that publishes the group calls Group(P) in its own table.
#define VELT_PUBLISHED_GROUP(Group, Class, Params) void Group(::platform::TPropsBuilder<Class> Params)

/// Beside an enumeration, in its namespace: its member names by ordinal.
/// Every member must be listed, in order from 0, or the program does not
/// compile.
#define VELT_ENUM_NAMES(Enum, ...)                                                              \
    [[maybe_unused]] inline const ::platform::TEnumTypeInfo& VeltEnumTypeInfo(Enum*) {            \
        static const ::platform::TEnumTypeInfo Info = [] {                                         \
            using enum Enum;                                                                       \
            constexpr Enum Members[] = {__VA_ARGS__};                                              \
            static_assert(::platform::detail::ListedByOrdinal(Members),                            \
                          "VELT_ENUM_NAMES(" #Enum ", ...) must list the members by ordinal from 0"); \
            return ::platform::detail::MakeEnumTypeInfo(#Enum, #__VA_ARGS__);                      \
        }();                                                                                       \
        return Info;                                                                               \
    }
