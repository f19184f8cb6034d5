#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "ZShared/Unicode/I_Localizable.h"

namespace ork {

class I_PropertyContainer;
class I_Schema;
class I_SchemaStorable;

/// The text settings of a schema object. The objects form a tree, from the database through its tables to
/// their text fields, in which an object uses its parent's setting unless it has one of its own. Own
/// settings are stored with the object when it is also an I_SchemaStorable.
///
/// A collator is never changed: an object whose order changes gets a new one, and is told by its hook.
class Localizable_Imp : public I_Localizable {
public:
    I_Localizable* get_Parent() const override { return mParent; }
    bool get_TakesChildren() const final { return true; }
    /// Null makes the object a root with the default locale. No hook is called.
    void put_Parent(I_Localizable* inParent, bool inDropOwnSettings = true);

    const char* get_LocaleName() const override;
    void put_LocaleName(const String& inName) override;
    EColAttributeValue get_CollationAttribute(EColAttribute inAttribute) const override;
    void put_CollationAttribute(EColAttribute inAttribute, EColAttributeValue inValue) override;
    void ResetCollationAttribute(EColAttribute inAttribute) override;
    String get_IOEncoding() const override;
    void put_IOEncoding(const String& inName) override;
    String get_StorageEncoding() const override;
    /// Refused while a field that would be affected holds records.
    void put_StorageEncoding(const String& inName) override;

    bool get_HasOwnLocale() const override { return mHasOwnLocale; }
    bool get_HasOwnCollationAttributes() const override;
    bool get_HasOwnCollationAttribute(EColAttribute inAttribute) const override;
    bool get_HasOwnStorageEncoding() const override { return mHasOwnStorageEncoding; }
    bool get_HasOwnIOEncoding() const override { return mHasOwnIOEncoding; }

    I_Locale* get_Locale() const final { return mLocale.get(); }
    I_Collator* get_Collator() const final { return mCollator.get(); }
    I_Converter* get_StorageConverter() const final { return mStorageConverter.get(); }
    I_Converter* get_IOConverter() const final { return mIOConverter.get(); }

protected:
    /// A root starts with the default locale; any other object has no settings until it gets a parent.
    explicit Localizable_Imp(bool inIsRoot = false);
    /// The remaining children become roots.
    ~Localizable_Imp() override;

    /// The object has a collator of another order, and must rebuild the indexes that depend on it. Children
    /// are told before their parent, and nobody while the schema is being loaded.
    virtual void OnCollationChanged() {}
    /// The object has another storage converter. Also called while the schema is being loaded.
    virtual void OnStorageEncodingChanged() {}
    /// The object's texts have keys of another form, as those are in the storage encoding, and it must
    /// rebuild the indexes that depend on it. Called after OnStorageEncodingChanged, and never while the
    /// schema is being loaded.
    virtual void OnIndexKeysChanged() {}
    /// A text field answers whether it has records, which another storage encoding would garble.
    virtual bool get_HoldsStoredText() const { return false; }

    /// Leaves the tree and keeps the settings that inSource has now, none of them as its own.
    void CopyLocalizable(const Localizable_Imp& inSource);
    /// Applies the property "LocaleName", if there is one.
    void SetLocaleFromProperties(const I_PropertyContainer* inProperties);

    /// Write and read the object's own settings in its schema.
    void SaveLocalizable();
    void LoadLocalizable();

private:
    using Converter = std::shared_ptr<I_Converter>;
    using Objects = std::vector<Localizable_Imp*>;

    void LeaveParent();
    void DropOwnSettings();
    void BecomeRoot();
    /// put_CollationAttribute, but false, changing nothing, for a value that does not suit the attribute.
    bool TryCollationAttribute(EColAttribute inAttribute, EColAttributeValue inValue);

    I_SchemaStorable* Storable();
    bool IsBeingLoaded();
    /// The schema to which a change must be written, or null. Throws when it is read-only.
    I_Schema* SchemaForChange();

    std::shared_ptr<I_Collator> MakeCollator() const;
    /// ioChanged, when given, gets the objects whose order of texts changed.
    void InheritCollation(Objects* ioChanged);
    void ApplyCollationChange();

    /// What decides the object's own collation, which a refused change puts back.
    struct CollationSettings {
        std::shared_ptr<I_Locale> locale;
        bool hasOwnLocale = false;
        std::array<std::optional<EColAttributeValue>, kColAttributeCount> ownAttributes;
    };
    CollationSettings get_CollationSettings() const { return {mLocale, mHasOwnLocale, mOwnAttributes}; }
    /// ApplyCollationChange once the settings have changed from inFormer. Where an index refuses the new
    /// collation, as a unique one does when its keys would be equal, inFormer comes back, in the schema too,
    /// the indexes are rebuilt under it, and the refusal goes on.
    void ApplyCollationChangeOrRestore(const CollationSettings& inFormer);

    Converter MakeStorageConverter(const String& inName) const;
    bool StoredTextFollowsThis() const;
    /// ioChanged gets the objects that took the converter.
    void PropagateStorageConverter(const Converter& inConverter, Objects& ioChanged);
    void PropagateIOConverter(const Converter& inConverter);

    Localizable_Imp* mParent = nullptr;
    Objects mChildren;

    std::shared_ptr<I_Locale> mLocale;
    std::shared_ptr<I_Collator> mCollator;
    Converter mStorageConverter;
    Converter mIOConverter;

    /// By attribute number.
    std::array<std::optional<EColAttributeValue>, kColAttributeCount> mOwnAttributes;
    bool mHasOwnLocale = false;
    bool mHasOwnStorageEncoding = false;
    bool mHasOwnIOEncoding = false;
};

}  // namespace ork
