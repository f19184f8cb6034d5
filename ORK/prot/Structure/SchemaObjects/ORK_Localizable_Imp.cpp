/*
 * Gives schema objects a tree of locale, collation and encoding settings, in which an object uses
 * its own value where it has one and its parent's otherwise. The setter of a stored setting gets
 * the schema from SchemaForChange, writes the item, changes the members and carries the result
 * down the tree; the objects that changed are told through hooks at the end. While an object is
 * being loaded the same setters run without writing items or telling about indexes. A null
 * converter stands for the native encoding throughout.
 */
#include "ORK/prot/Structure/SchemaObjects/ORK_Localizable_Imp.h"

#include <algorithm>

#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Unicode/I_Locale.h"

namespace ork {
namespace {

constexpr char16_t kNativeEncoding[] = u"UTF-16";

constexpr EColAttribute kAttributes[] = {
    EColAttribute::kAlternateHandling,
    EColAttribute::kCaseFirst,
    EColAttribute::kCaseLevel,
    EColAttribute::kFrenchCollation,
    EColAttribute::kHiraganaQuaternaryMode,
    EColAttribute::kNormalizationMode,
    EColAttribute::kNumericCollation,
    EColAttribute::kStrength,
};

std::size_t IndexOf(EColAttribute inAttribute) {
    // The number also indexes mOwnAttributes, so a value from outside must pass IsKnown before it
    // is used that way.
    return static_cast<std::size_t>(inAttribute);
}

bool IsKnown(EColAttribute inAttribute) {
    return IndexOf(inAttribute) < kColAttributeCount;
}

/// The attributes' items are in the order of their numbers.
ESchemaItem ItemOf(EColAttribute inAttribute) {
    // The attribute numbered 0 has the item kFrenchCollation, and number 3 the item three places
    // on; a new attribute needs its item at the matching place.
    return static_cast<ESchemaItem>(static_cast<std::size_t>(ESchemaItem::kFrenchCollation) +
                                    IndexOf(inAttribute));
}

bool IsNativeEncoding(const String& inName) {
    return inName.caseCompare(kNativeEncoding) == 0 || inName.caseCompare(u"UTF16") == 0;
}

String EncodingOf(const std::shared_ptr<I_Converter>& inConverter) {
    return inConverter ? inConverter->get_Name() : kNativeEncoding;
}

/// The converter of the encoding named inName; null where no encoding has that name.
std::shared_ptr<I_Converter> FindConverter(const String& inName) {
    std::shared_ptr<I_Converter> converter = CreateConverter(inName.toUtf8().c_str());
    return converter->get_Type() == EConverterType::kUnsupported ? nullptr : converter;
}

std::shared_ptr<I_Converter> MakeConverter(const String& inName) {
    std::shared_ptr<I_Converter> converter = FindConverter(inName);
    if (!converter) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Storage encoding " + inName);
    }
    return converter;
}

}  // namespace

Localizable_Imp::Localizable_Imp(bool inIsRoot) {
    if (inIsRoot) {
        BecomeRoot();
    }
}

Localizable_Imp::~Localizable_Imp() {
    LeaveParent();
    // Each child becomes a root with default settings and takes itself off mChildren in
    // put_Parent, which ends the loop. Going from the back lets LeaveParent find it at once.
    while (!mChildren.empty()) {
        mChildren.back()->put_Parent(nullptr);
    }
}

// The tree

void Localizable_Imp::put_Parent(I_Localizable* inParent, bool inDropOwnSettings) {
    LeaveParent();
    // Only this class takes children, and asking is cheaper than a cast through a large hierarchy.
    mParent = inParent && inParent->get_TakesChildren() ? static_cast<Localizable_Imp*>(inParent) : nullptr;
    // An object without a parent drops its own settings in any case, since BecomeRoot sets fresh
    // ones.
    if (inDropOwnSettings || !mParent) {
        DropOwnSettings();
    }
    if (mParent) {
        // A table's fields join one at a time, and a list grown from a single slot takes a new block at
        // each doubling.
        constexpr std::size_t kFirstChildren = 8;
        if (mParent->mChildren.capacity() == 0) {
            mParent->mChildren.reserve(kFirstChildren);
        }
        mParent->mChildren.push_back(this);
        if (!mHasOwnStorageEncoding) {
            mStorageConverter = mParent->mStorageConverter;
        }
        if (!mHasOwnIOEncoding) {
            PropagateIOConverter(mParent->mIOConverter);
        }
    } else {
        BecomeRoot();
    }
    InheritCollation(nullptr);
}

void Localizable_Imp::LeaveParent() {
    if (!mParent) {
        return;
    }
    // A child joins its parent once, at the end. The children that leave most often, the results of
    // queries, joined last, so a database of many tables does not look through them all.
    Objects& siblings = std::exchange(mParent, nullptr)->mChildren;
    if (const auto found = std::find(siblings.rbegin(), siblings.rend(), this); found != siblings.rend()) {
        // For a reverse iterator base() lies one past the element: with the last of three siblings
        // found, found.base() is index 3 and std::next(found).base() is index 2, the one to erase.
        siblings.erase(std::next(found).base());
    }
}

void Localizable_Imp::DropOwnSettings() {
    mOwnAttributes = {};
    mHasOwnLocale = mHasOwnStorageEncoding = mHasOwnIOEncoding = false;
}

void Localizable_Imp::BecomeRoot() {
    mLocale = CreateLocale();
    mCollator = mLocale->CreateCollator();
    mHasOwnLocale = true;
    for (const EColAttribute attribute : kAttributes) {
        // A root takes these attributes as its own, so it has nothing left to inherit.
        mOwnAttributes[IndexOf(attribute)] = mCollator->get_Attribute(attribute);
    }
    mStorageConverter = mIOConverter = nullptr;
}

void Localizable_Imp::CopyLocalizable(const Localizable_Imp& inSource) {
    LeaveParent();
    DropOwnSettings();
    // The locale and collator are shared, not cloned. That works because no method here alters a
    // collator in use: a change goes to a clone or to a new collator, which then takes its place.
    mLocale = inSource.mLocale;
    mCollator = inSource.mCollator;
    mStorageConverter = inSource.mStorageConverter;
    mIOConverter = inSource.mIOConverter;
}

// Locale and collation

const char* Localizable_Imp::get_LocaleName() const {
    return mLocale ? mLocale->get_Name() : GetDefaultLocaleName();
}

void Localizable_Imp::put_LocaleName(const String& inName) {
    // A name that the object takes from its parent becomes its own all the same, so that it stays when the
    // parent's changes; while loading, a stored name is the object's own even when the parent has the same.
    if (mLocale && mHasOwnLocale && inName == get_LocaleName() && !IsBeingLoaded()) {
        return;
    }
    // The former settings are taken before anything changes, and SchemaForChange throws on a
    // read-only schema before a member is touched.
    const CollationSettings former = get_CollationSettings();
    if (I_Schema* schema = SchemaForChange()) {
        schema->PutStringValue(*Storable(), ESchemaItem::kLocaleName, inName);
    }
    // An empty name gives up the object's own locale, and InheritCollation then takes the
    // parent's. A root has no parent to follow, so it gets the default locale as its own.
    mHasOwnLocale = !inName.isEmpty() || !mParent;
    if (mHasOwnLocale) {
        mLocale = CreateLocale(inName.isEmpty() ? nullptr : inName.toUtf8().c_str());
    }
    ApplyCollationChangeOrRestore(former);
}

void Localizable_Imp::SetLocaleFromProperties(const I_PropertyContainer* inProperties) {
    if (const smart_ptr<I_Property> name = FindProperty(inProperties, u"LocaleName")) {
        put_LocaleName(name->get_String());
    }
}

EColAttributeValue Localizable_Imp::get_CollationAttribute(EColAttribute inAttribute) const {
    return mCollator ? mCollator->get_Attribute(inAttribute) : EColAttributeValue::kDefault;
}

bool Localizable_Imp::get_HasOwnCollationAttributes() const {
    return std::ranges::any_of(mOwnAttributes, [](const auto& inValue) { return inValue.has_value(); });
}

bool Localizable_Imp::get_HasOwnCollationAttribute(EColAttribute inAttribute) const {
    return !mParent || (IsKnown(inAttribute) && mOwnAttributes[IndexOf(inAttribute)]);
}

void Localizable_Imp::put_CollationAttribute(EColAttribute inAttribute, EColAttributeValue inValue) {
    if (!TryCollationAttribute(inAttribute, inValue)) {
        ThrowInternalError(ERR_INTERNAL_INVALID_PARAMETER, "The value does not suit the collation attribute");
    }
}

bool Localizable_Imp::TryCollationAttribute(EColAttribute inAttribute, EColAttributeValue inValue) {
    // Asked for first, so that a read-only schema throws before BecomeRoot changes the object.
    I_Schema* schema = SchemaForChange();
    if (!mLocale) {
        BecomeRoot();
    }
    // The value is tried on a clone, because mCollator may be shared with the parent and the
    // children; a refused value leaves the collator in use as it was.
    const std::unique_ptr<I_Collator> trial = mCollator->Clone();
    if (!IsKnown(inAttribute) || !trial->put_Attribute(inAttribute, inValue)) {
        return false;
    }
    // What the collator reports after taking the value is kept and stored, which need not be
    // inValue itself.
    const EColAttributeValue value = trial->get_Attribute(inAttribute);
    const CollationSettings former = get_CollationSettings();
    if (schema) {
        schema->PutIntValue(*Storable(), ItemOf(inAttribute), static_cast<std::int32_t>(value));
    }
    mOwnAttributes[IndexOf(inAttribute)] = value;
    ApplyCollationChangeOrRestore(former);
    return true;
}

void Localizable_Imp::ResetCollationAttribute(EColAttribute inAttribute) {
    if (!IsKnown(inAttribute) || !mOwnAttributes[IndexOf(inAttribute)]) {
        return;
    }
    if (!mParent) {
        // A root has no parent to fall back on, so its attribute is set to the default rather than
        // removed.
        put_CollationAttribute(inAttribute, EColAttributeValue::kDefault);
        return;
    }
    const CollationSettings former = get_CollationSettings();
    if (I_Schema* schema = SchemaForChange()) {
        schema->DeleteValue(*Storable(), ItemOf(inAttribute));
    }
    mOwnAttributes[IndexOf(inAttribute)].reset();
    ApplyCollationChangeOrRestore(former);
}

std::shared_ptr<I_Collator> Localizable_Imp::MakeCollator() const {
    // An object with nothing of its own shares the parent's very collator, so a subtree without
    // settings needs just one.
    if (!mHasOwnLocale && !get_HasOwnCollationAttributes()) {
        return mParent ? mParent->mCollator : mCollator;
    }
    if (!mLocale) {
        return nullptr;
    }
    std::shared_ptr<I_Collator> collator = mLocale->CreateCollator();
    // A child with its own locale still takes the parent's attributes, not those its locale begins
    // with. Without a parent, the attributes that are not the object's own come from the collator
    // now in use, as after CopyLocalizable.
    const Localizable_Imp& inherited = mParent ? *mParent : *this;
    for (const EColAttribute attribute : kAttributes) {
        const auto& own = mOwnAttributes[IndexOf(attribute)];
        collator->put_Attribute(attribute, own.value_or(inherited.get_CollationAttribute(attribute)));
    }
    return collator;
}

void Localizable_Imp::InheritCollation(Objects* ioChanged) {
    if (mParent && !mHasOwnLocale) {
        mLocale = mParent->mLocale;
    }
    std::shared_ptr<I_Collator> collator = MakeCollator();
    // An equal collator is not exchanged, and its object does not count as changed. The children
    // are visited all the same, and after this object has its collator, since theirs are derived
    // from it; they enter the list before their parent.
    const bool orderChanges = collator != mCollator && !(mCollator && mCollator->IsEqual(collator.get()));
    if (orderChanges) {
        mCollator = std::move(collator);
    }
    for (Localizable_Imp* child : mChildren) {
        child->InheritCollation(ioChanged);
    }
    if (orderChanges && ioChanged) {
        ioChanged->push_back(this);
    }
}

void Localizable_Imp::ApplyCollationChange() {
    // The whole tree has its new collators before any index is rebuilt: one may span several fields.
    Objects changed;
    InheritCollation(&changed);
    if (!IsBeingLoaded()) {
        std::ranges::for_each(changed, &Localizable_Imp::OnCollationChanged);
    }
}

void Localizable_Imp::ApplyCollationChangeOrRestore(const CollationSettings& inFormer) {
    try {
        ApplyCollationChange();
    } catch (const xException&) {
        // Left in place, the new collation would leave the refusing index unusable, and every search of its
        // table would fail on it, also once the database is opened again.
        mLocale = inFormer.locale;
        mHasOwnLocale = inFormer.hasOwnLocale;
        mOwnAttributes = inFormer.ownAttributes;
        // The items are put back to match the members: an own value is written again, and one that
        // was inherited loses its item.
        if (I_Schema* schema = SchemaForChange()) {
            const I_SchemaStorable& object = *Storable();
            if (mHasOwnLocale) {
                schema->PutStringValue(object, ESchemaItem::kLocaleName, get_LocaleName());
            } else {
                schema->DeleteValue(object, ESchemaItem::kLocaleName);
            }
            for (const EColAttribute attribute : kAttributes) {
                if (const auto& value = mOwnAttributes[IndexOf(attribute)]) {
                    schema->PutIntValue(object, ItemOf(attribute), static_cast<std::int32_t>(*value));
                } else {
                    schema->DeleteValue(object, ItemOf(attribute));
                }
            }
        }
        // The second pass brings back the old collators and tells the objects that change with
        // them, so indexes already rebuilt can return to the old order. Then the first error goes
        // on to the caller.
        ApplyCollationChange();
        throw;
    }
}

// Encodings

String Localizable_Imp::get_IOEncoding() const {
    return EncodingOf(mIOConverter);
}

void Localizable_Imp::put_IOEncoding(const String& inName) {
    // Naming UTF-16 gives up an IO encoding of the object's own: it then follows its parent, or is
    // native as a root. The schema is not written, so this setting lasts no longer than the
    // object.
    const Converter own = IsNativeEncoding(inName) ? nullptr : MakeConverter(inName);
    mHasOwnIOEncoding = own != nullptr;
    PropagateIOConverter(own || !mParent ? own : mParent->mIOConverter);
}

void Localizable_Imp::PropagateIOConverter(const Converter& inConverter) {
    mIOConverter = inConverter;
    for (Localizable_Imp* child : mChildren) {
        if (!child->mHasOwnIOEncoding) {
            child->PropagateIOConverter(inConverter);
        }
    }
}

String Localizable_Imp::get_StorageEncoding() const {
    return EncodingOf(mStorageConverter);
}

void Localizable_Imp::put_StorageEncoding(const String& inName) {
    const Converter converter = MakeStorageConverter(inName);
    const bool changes = EncodingOf(converter) != get_StorageEncoding();
    I_Schema* schema = SchemaForChange();
    // Text already stored is not converted here, so the change is refused once this object, or one
    // below that follows its encoding, holds any.
    if (changes && !IsBeingLoaded() && StoredTextFollowsThis()) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Change of the storage encoding of existing records");
    }

    // Where no bytes are swapped, a child of a native parent that goes from UTF-8 to UTF-16 loses
    // its item and follows the parent again. Under a UTF-8 parent, a child given UTF-16 keeps that
    // as its own, with a null converter. A name equal to the one in use also becomes the object's
    // own, though nothing is passed on.
    const bool returnsToParent = mParent && !mParent->mStorageConverter && !converter && changes;
    mHasOwnStorageEncoding = !returnsToParent;
    if (schema && returnsToParent) {
        schema->DeleteValue(*Storable(), ESchemaItem::kStorageEncoding);
    } else if (schema) {
        schema->PutStringValue(*Storable(), ESchemaItem::kStorageEncoding, EncodingOf(converter));
    }
    if (changes) {
        Objects changed;
        PropagateStorageConverter(converter, changed);
        if (!IsBeingLoaded()) {
            std::ranges::for_each(changed, &Localizable_Imp::OnIndexKeysChanged);
        }
    }
}

Localizable_Imp::Converter Localizable_Imp::MakeStorageConverter(const String& inName) const {
    if (inName.isEmpty() || IsNativeEncoding(inName)) {
        return get_NeedByteSwap() ? MakeConverter("UTF-16BE") : nullptr;
    }
    return MakeConverter(inName);
}

bool Localizable_Imp::StoredTextFollowsThis() const {
    // Leaves out the children with a storage encoding of their own, the same ones that
    // PropagateStorageConverter passes by.
    return get_HoldsStoredText() || std::ranges::any_of(mChildren, [](const Localizable_Imp* inChild) {
               return !inChild->mHasOwnStorageEncoding && inChild->StoredTextFollowsThis();
           });
}

void Localizable_Imp::PropagateStorageConverter(const Converter& inConverter, Objects& ioChanged) {
    // The old converter lives until the hook has let go of it.
    const Converter old = std::exchange(mStorageConverter, inConverter);
    OnStorageEncodingChanged();
    // Collected rather than told at once, so that OnIndexKeysChanged runs when the whole subtree
    // has the new converter.
    ioChanged.push_back(this);
    for (Localizable_Imp* child : mChildren) {
        if (!child->mHasOwnStorageEncoding) {
            child->PropagateStorageConverter(inConverter, ioChanged);
        }
    }
}

// The schema

I_SchemaStorable* Localizable_Imp::Storable() {
    return QueryAs<I_SchemaStorable>(this);
}

bool Localizable_Imp::IsBeingLoaded() {
    const I_SchemaStorable* object = Storable();
    return object && object->get_InSchemaUpdate();
}

I_Schema* Localizable_Imp::SchemaForChange() {
    const I_SchemaStorable* object = Storable();
    // Null means that nothing is to be written: the object has no item yet, the schema is closed,
    // or the object is being loaded. The setter then changes the members alone.
    I_Schema* schema = object && object->get_ItemID() != 0 ? object->get_Schema() : nullptr;
    if (!schema || !schema->get_IsOpen() || IsBeingLoaded()) {
        return nullptr;
    }
    if (schema->get_IsReadOnly()) {
        throw xDBError(ERR_DB_READ_ONLY);
    }
    return schema;
}

void Localizable_Imp::SaveLocalizable() {
    const I_SchemaStorable* object = Storable();
    I_Schema* schema = object ? object->get_Schema() : nullptr;
    if (!schema) {
        return;
    }
    // Inherited values get no item, so that after loading they still follow the parent.
    if (mHasOwnLocale) {
        schema->PutStringValue(*object, ESchemaItem::kLocaleName, get_LocaleName());
    }
    if (mHasOwnStorageEncoding) {
        schema->PutStringValue(*object, ESchemaItem::kStorageEncoding, get_StorageEncoding());
    }
    for (const EColAttribute attribute : kAttributes) {
        if (const auto& value = mOwnAttributes[IndexOf(attribute)]) {
            schema->PutIntValue(*object, ItemOf(attribute), static_cast<std::int32_t>(*value));
        }
    }
}

void Localizable_Imp::LoadLocalizable() {
    const I_SchemaStorable* object = Storable();
    const I_Schema* schema = object ? object->get_Schema() : nullptr;
    if (!schema) {
        return;
    }
    // The locale comes before the attributes, which are tried on a collator of that locale. The
    // setters write nothing back as long as get_InSchemaUpdate is true during the load.
    put_LocaleName(schema->GetStringValue(*object, ESchemaItem::kLocaleName));
    // A child without a stored encoding keeps what it has from the parent; a root without one
    // takes the native encoding.
    if (const auto encoding = schema->FindValue(*object, ESchemaItem::kStorageEncoding);
        encoding || !mParent) {
        // Only a name that some encoding has was ever stored: damage changed one that no encoding has.
        if (encoding && !encoding->isEmpty() && !IsNativeEncoding(*encoding) && !FindConverter(*encoding)) {
            schema->ThrowDamaged();
        }
        put_StorageEncoding(encoding.value_or(kNativeEncoding));
    }
    for (const EColAttribute attribute : kAttributes) {
        // No collation takes a stored value that does not suit its attribute: damage changed it.
        if (const auto value = schema->FindValue(*object, ItemOf(attribute));
            value && !TryCollationAttribute(attribute, static_cast<EColAttributeValue>(value->parseInt()))) {
            schema->ThrowDamaged();
        }
    }
}

}  // namespace ork
