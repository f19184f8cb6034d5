#pragma once

#include <cstddef>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Objects/WeakRef.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Unicode/I_Locale.h"

namespace ork {

/// The text settings of an object: a locale, a collator and two encodings, each its own or its parent's.
///
/// The locale, collator and converters are borrowed and last until a setting changes. String values point
/// at their localizable weakly, so a value may outlive the field that it was copied from.
class I_Localizable : public Interface<I_Localizable, 1004>, public WeakTarget<I_Localizable> {
public:
    /// Null for a root.
    virtual I_Localizable* get_Parent() const = 0;
    /// Whether other objects may take their settings from this one, as the kernel's schema objects do.
    virtual bool get_TakesChildren() const { return false; }

    virtual const char* get_LocaleName() const = 0;
    /// An empty name goes back to the parent's locale, or to the default one.
    virtual void put_LocaleName(const String& inName) = 0;

    virtual EColAttributeValue get_CollationAttribute(EColAttribute inAttribute) const = 0;
    virtual void put_CollationAttribute(EColAttribute inAttribute, EColAttributeValue inValue) = 0;
    virtual void ResetCollationAttribute(EColAttribute inAttribute) = 0;

    /// The encoding of narrow text passed in and out; "UTF-16" when there is no converter.
    virtual String get_IOEncoding() const = 0;
    virtual void put_IOEncoding(const String& inName) = 0;

    /// The encoding of stored text; "UTF-16" when there is no converter.
    virtual String get_StorageEncoding() const = 0;
    virtual void put_StorageEncoding(const String& inName) = 0;

    virtual bool get_HasOwnLocale() const = 0;
    virtual bool get_HasOwnCollationAttributes() const = 0;
    virtual bool get_HasOwnCollationAttribute(EColAttribute inAttribute) const = 0;
    virtual bool get_HasOwnStorageEncoding() const = 0;
    virtual bool get_HasOwnIOEncoding() const = 0;
    bool get_HasOwnSettings() const {
        return get_HasOwnLocale() || get_HasOwnCollationAttributes() || get_HasOwnStorageEncoding() ||
               get_HasOwnIOEncoding();
    }

    /// Whether the object's data is stored in the other byte order.
    virtual bool get_NeedByteSwap() const = 0;

    virtual I_Locale* get_Locale() const = 0;
    virtual I_Collator* get_Collator() const = 0;
    /// Null means native UTF-16.
    virtual I_Converter* get_StorageConverter() const = 0;
    /// Null means the converter of the system localizable.
    virtual I_Converter* get_IOConverter() const = 0;

    /// Decode and encode narrow text for a caller's buffers, with inConverter when one is given, else with
    /// the object's I/O converter, else with that of the calling thread's system localizable. A negative
    /// inLength reads up to the first zero. Each answers the end of what it wrote, and puts a zero there
    /// when the buffer has room. A text that does not fit fills the whole buffer, without the zero.
    char16_t* ConvertToUTF16(const char* inText, std::ptrdiff_t inLength, char16_t* outText,
                             std::ptrdiff_t inCapacity, I_Converter* inConverter = nullptr) const;
    char* ConvertFromUTF16(const char16_t* inText, std::ptrdiff_t inLength, char* outText,
                           std::ptrdiff_t inCapacity, I_Converter* inConverter = nullptr) const;
};

/// The settings of text that belongs to no schema object: the default locale and UTF-8.
/// The exclusive one is the calling thread's own; the shared one serves all threads and must only be read.
smart_ptr<I_Localizable> GetLocalizableSys_Exclusive();
smart_ptr<I_Localizable> GetLocalizableSys_Shared();

}  // namespace ork
