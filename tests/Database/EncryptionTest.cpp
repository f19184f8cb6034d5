#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ORK/publ/Schema/ORK_I_SchemaStorable.h"
#include "ORK/publ/Schema/ORK_SchemaItem.h"
#include "tests/Database/People.h"

namespace ork::test {
namespace {

constexpr int kPeople = 200;

smart_ptr<EncryptionKey> Key(std::string_view inText) {
    return MakeRef<EncryptionKey>(inText.data(), inText.size());
}

class EncryptionTest : public DatabaseTest {
protected:
    EncryptionTest() { AddPeople(CreatePeople(*mDatabase), 1, kPeople); }

    I_Encryptable& OfDatabase() { return *QueryAs<I_Encryptable>(mDatabase); }
    I_Encryptable& OfTable() { return *QueryAs<I_Encryptable>(&Table("people")); }
    I_Encryptable& OfField(const char* inName) {
        return *QueryAs<I_Encryptable>(Table("people").FindField(inName));
    }

    void ReopenWith(const EncryptionKey* inDataKey, const EncryptionKey* inStructureKey = nullptr) {
        mDatabase->Close();
        mDatabase = MakeDatabase();
        OfDatabase().put_EncryptionKey(inDataKey);
        OfDatabase().put_StructureEncryptionKey(inStructureKey);
        mDatabase->Open();
    }

    std::string AllFiles() const {
        return mFolder.ReadFile(kFileName) + mFolder.ReadFile("test.dat") + mFolder.ReadFile("test.blb") +
               mFolder.ReadFile("test.ind");
    }

    bool FilesShow(std::u16string_view inText) {
        mDatabase->Flush();
        return AllFiles().find({reinterpret_cast<const char*>(inText.data()), 2 * inText.size()}) !=
               std::string::npos;
    }

    const smart_ptr<EncryptionKey> mKey = Key("first key");
    const smart_ptr<EncryptionKey> mOtherKey = Key("second key");
};

TEST_F(EncryptionTest, DataKeyHidesChangesAndRestoresTheData) {
    ASSERT_TRUE(FilesShow(u"person 1") && FilesShow(u"long story"));
    OfDatabase().Encrypt(mKey.get());
    AddPeople(CreatePeople(*mDatabase, "later"), 1, 5);
    EXPECT_FALSE(FilesShow(u"person 1") || FilesShow(u"long story"));
    ExpectPeople(Table("people"), kPeople);

    ReopenWith(mKey.get());
    ExpectPeople(Table("later"), 5);
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, OfDatabase().Decrypt(mOtherKey.get()));
    OfDatabase().ChangeEncryptionKey(mKey.get(), mOtherKey.get());

    ReopenWith(mOtherKey.get());
    ExpectPeople(Table("people"), kPeople);
    EXPECT_TRUE(mDatabase->Diagnose());
    OfDatabase().Decrypt(mOtherKey.get());
    // A database that was decrypted is plain, and says so to a key.
    EXPECT_ERROR(ERR_ENCRYPTION_NOT_ENCRYPTED, ReopenWith(mOtherKey.get()));

    Reopen();
    ExpectPeople(Table("people"), kPeople);
    EXPECT_TRUE(mDatabase->Diagnose());
}

TEST_F(EncryptionTest, StructureKeyHidesTheSchema) {
    ASSERT_TRUE(FilesShow(u"people_by_age") && FilesShow(u"ProcUDFResultLength"));
    OfDatabase().EncryptStructure(mKey.get());
    EXPECT_FALSE(FilesShow(u"people_by_age") || FilesShow(u"ProcUDFResultLength"));
    EXPECT_TRUE(GetIsStructureEncrypted(*mFolder.LocationOf(kFileName)));

    ReopenWith(nullptr, mKey.get());
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, OfDatabase().DecryptStructure(mOtherKey.get()));
    OfDatabase().ChangeStructureEncryptionKey(mKey.get(), mOtherKey.get());
    ReopenWith(nullptr, mOtherKey.get());
    OfDatabase().DecryptStructure(mOtherKey.get());
    Reopen();
    ExpectPeople(Table("people"), kPeople);
    EXPECT_TRUE(mDatabase->Diagnose());
}

TEST_F(EncryptionTest, EverySchemaObjectComesBackUnderBothKeys) {
    I_TableEx& people = Table("people");
    people.CreateConstraint("adult", EConstraintKind::kCheck, false,
                            *MakeProperties({MakeRef<Prop_MethodSql>("id > 0")}));
    I_TableEx& visits = *mDatabase->CreateTableEx("visits");
    const smart_ptr<I_Field> visitor = visits.CreateField("person", EValueType::kLong, kFieldNullable);
    visits.CreateConstraint("visitor", EConstraintKind::kForeignKey, false,
                            *Create_ForeignKey_Properties(*people.get_Field("id"), *visitor,
                                                          EOnDeletion::kCascade, EOnUpdate::kCascade));
    mDatabase->CreateSequence("numbers")->NextValue();
    mDatabase->CreateIndexStyle("style");
    mDatabase->CreateType("colour", ETypeCategory::kEnumerated);
    mDatabase->CreateView("old", "CREATE VIEW old AS SELECT * FROM people WHERE age > 60");
    mDatabase->CreateStoredProcedure("p", "CREATE PROCEDURE p() BEGIN END");
    mDatabase->CreateKeyValue("pairs");
    mDatabase->put_KeyDelimiter(u';');
    OfDatabase().Encrypt(mKey.get());
    OfDatabase().EncryptStructure(mOtherKey.get());
    mDatabase->Flush();
    const Rows items = ReadRows(Table("sysItem"));

    ReopenWith(mKey.get(), mOtherKey.get());
    EXPECT_EQ(ReadRows(Table("sysItem")), items);
    EXPECT_EQ(mDatabase->get_TableCount(), 2u);
    EXPECT_EQ(mDatabase->get_LinkCount(), 1u);
    EXPECT_EQ(Table("people").get_Constrainable().get_ConstraintCount(), 4);
    EXPECT_EQ(mDatabase->get_Sequence("numbers")->NextValue(), 2);
    EXPECT_EQ(mDatabase->get_KeyDelimiter(), u';');
    EXPECT_TRUE(mDatabase->FindView("old") && mDatabase->FindStoredProcedure("p") &&
                mDatabase->FindType("colour") && mDatabase->get_IndexStyle("style"));
    ExpectPeople(Table("people"), kPeople);
    EXPECT_TRUE(mDatabase->Diagnose());
}

TEST_F(EncryptionTest, WrongKeysAreRefusedAndHarmNothing) {
    EXPECT_ERROR(ERR_ENCRYPTION_NOT_ENCRYPTED, ReopenWith(mKey.get()));
    EXPECT_ERROR(ERR_ENCRYPTION_NOT_ENCRYPTED, ReopenWith(nullptr, mKey.get()));
    Reopen();
    OfDatabase().Encrypt(mKey.get());
    OfDatabase().EncryptStructure(mOtherKey.get());
    mDatabase->Close();
    const std::string before = AllFiles();

    const std::pair<EncryptionKey*, EncryptionKey*> wrongKeys[] = {{nullptr, nullptr},
                                                                   {mKey.get(), mKey.get()},
                                                                   {nullptr, mOtherKey.get()},
                                                                   {mOtherKey.get(), mOtherKey.get()}};
    for (const auto& [dataKey, structureKey] : wrongKeys) {
        EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, ReopenWith(dataKey, structureKey));
        EXPECT_FALSE(mDatabase->get_IsOpen());
    }
    EXPECT_TRUE(AllFiles() == before);

    // The object that was refused takes the right key too.
    OfDatabase().put_EncryptionKey(mKey.get());
    mDatabase->Open();
    ExpectPeople(Table("people"), kPeople);
}

TEST_F(EncryptionTest, ADamagedSchemaOfAnEncryptedDatabaseIsNotTakenForAPlainOne) {
    OfDatabase().Encrypt(mKey.get());
    OfDatabase().EncryptStructure(mOtherKey.get());
    int damagedCount = 0;
    ForEachPageZeroed([&] {
        // With the right keys, a setting of the database that damage took or changed must not say that it
        // has none, nor that the key is wrong.
        try {
            ReopenWith(mKey.get(), mOtherKey.get());
            mDatabase->Close();
        } catch (const xException& error) {
            EXPECT_NE(error.get_ErrorCode(), ERR_ENCRYPTION_NOT_ENCRYPTED) << error.what();
            EXPECT_NE(error.get_ErrorCode(), ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY) << error.what();
            damagedCount += error.get_ErrorCode() == ERR_OS_FILE_NOT_QUILLFERN_DATABASE;
        }
    });
    EXPECT_GT(damagedCount, 0);

    // Nor for an example of the key that no key makes: a setting that took another's text.
    const std::string sound = mFolder.ReadFile(kFileName);
    ReopenWith(mKey.get(), mOtherKey.get());
    mDatabase->get_Schema()->PutStringValue(*QueryAs<I_SchemaStorable>(mDatabase),
                                            ESchemaItem::kDatabaseEncryptedExample, u"UTF-16",
                                            /*inCountChange=*/true);
    mDatabase->Close();
    EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, ReopenWith(mKey.get(), mOtherKey.get()));
    mFolder.WriteFile(kFileName, sound);

    // Pages of texts that trade places leave the tables whole, and give the setting another's value.
    ReopenWith(mKey.get(), mOtherKey.get());
    mDatabase->get_Schema()->PutStringValue(*QueryAs<I_SchemaStorable>(mDatabase),
                                            ESchemaItem::kDatabaseIsEncrypted, u"0", /*inCountChange=*/true);
    mDatabase->Close();
    EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, ReopenWith(mKey.get(), mOtherKey.get()));
}

// The main file's header keeps the example of the structure's key in the clear, with a mark that the
// structure is encrypted. Where damage changed the example into what no key makes, or took the mark from it,
// the right key, or none, is not told that it is wrong, nor that the structure is not encrypted.
TEST_F(EncryptionTest, ADamagedExampleOfTheStructureKeyOrMarkIsRefusedAsDamage) {
    OfDatabase().EncryptStructure(mOtherKey.get());
    mDatabase->Close();
    const std::string sound = mFolder.ReadFile(kFileName);
    constexpr std::size_t kMarkAt = 1024 + 12;
    constexpr std::size_t kLengthAt = 1024 + 14;
    constexpr std::size_t kExampleAt = 1024 + 16;
    const std::size_t length = sound.find('\0', kExampleAt) - kExampleAt;
    ASSERT_GT(length, 1U);
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        /// Without a key the length of the right key's example is not known, but a letter that is no digit
        /// is no key's.
        ErrorCode withoutKey;
    };
    const Case cases[] = {
        {"a digit turned into a letter that is none",
         [&](std::string& ioBytes) { ioBytes[kExampleAt + 1] = 'x'; }, ERR_OS_FILE_NOT_QUILLFERN_DATABASE},
        {"a digit gone", [&](std::string& ioBytes) { ioBytes[kExampleAt + length - 1] = '\0'; },
         ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY},
        // Without a key the schema's pages would be read as plain ones.
        {"the mark that the structure is encrypted gone",
         [&](std::string& ioBytes) { ioBytes[kMarkAt] = '\0'; }, ERR_OS_FILE_NOT_QUILLFERN_DATABASE},
        // A header whose example has no length reads as one of a plain structure.
        {"the length of the example gone",
         [&](std::string& ioBytes) { ioBytes.replace(kLengthAt, 2, 2, '\0'); },
         ERR_OS_FILE_NOT_QUILLFERN_DATABASE},
    };
    for (const Case& damage : cases) {
        SCOPED_TRACE(damage.name);
        std::string damaged = sound;
        damage.damage(damaged);
        mFolder.WriteFile(kFileName, damaged);
        const std::string before = AllFiles();
        EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, ReopenWith(nullptr, mOtherKey.get()));
        EXPECT_ERROR(damage.withoutKey, ReopenWith(nullptr));
        EXPECT_TRUE(AllFiles() == before) << "the refused open wrote to the files";
    }
    mFolder.WriteFile(kFileName, sound);
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, ReopenWith(nullptr, mKey.get()));
    ReopenWith(nullptr, mOtherKey.get());
    ExpectPeople(Table("people"), kPeople);
}

// A table or a field of its own key is stored with the key's example, and any other with none. Damage to the
// schema that gives the mark to one of no key, or takes it from one of a key, leaves a schema that cannot be:
// the open refuses it, and does not say that the key is wrong.
TEST_F(EncryptionTest, AMarkOfAnOwnKeyThatDisagreesWithItsExampleIsRefusedAsDamage) {
    struct Case {
        const char* name;
        std::function<I_Unknown*()> object;
        ESchemaItem mark;
        bool isEncrypted;
    };
    const Case cases[] = {
        {"a plain table", [&] { return static_cast<I_Unknown*>(&Table("people")); },
         ESchemaItem::kTableIsEncrypted, false},
        {"a plain field", [&] { return static_cast<I_Unknown*>(Table("people").FindField("name")); },
         ESchemaItem::kFieldIsEncrypted, false},
        {"an encrypted table", [&] { return static_cast<I_Unknown*>(&Table("people")); },
         ESchemaItem::kTableIsEncrypted, true},
    };
    mDatabase->Close();
    const std::string names[] = {kFileName, "test.dat", "test.blb", "test.ind"};
    std::vector<std::string> sound;
    for (const std::string& name : names) {
        sound.push_back(mFolder.ReadFile(name));
    }
    const auto restore = [&] {
        for (std::size_t file = 0; file < std::size(names); ++file) {
            mFolder.WriteFile(names[file], sound[file]);
        }
    };
    for (const Case& damage : cases) {
        SCOPED_TRACE(damage.name);
        restore();
        Reopen();
        if (damage.isEncrypted) {
            OfTable().Encrypt(mKey.get());
        }
        mDatabase->get_Schema()->PutStringValue(*QueryAs<I_SchemaStorable>(damage.object()), damage.mark,
                                                damage.isEncrypted ? u"0" : u"1", /*inCountChange=*/true);
        mDatabase->Close();
        const std::string before = AllFiles();
        EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, Reopen());
        EXPECT_TRUE(AllFiles() == before) << "the refused open wrote to the files";
    }
    restore();
    Reopen();
    ExpectPeople(Table("people"), kPeople);
}

TEST_F(EncryptionTest, KeysGivenBeforeCreateEncryptFromTheStart) {
    mDatabase->Drop();
    OfDatabase().put_EncryptionKey(mKey.get());
    OfDatabase().put_StructureEncryptionKey(mOtherKey.get());
    mDatabase->Create();
    AddPeople(CreatePeople(*mDatabase), 1, 5);
    // The schema's dictionary too, which a database in the clear made before could have lent it.
    EXPECT_FALSE(FilesShow(u"person 1") || FilesShow(u"people_by_age") || FilesShow(u"EncStructExample"));
    ReopenWith(mKey.get(), mOtherKey.get());
    ExpectPeople(Table("people"), 5);
}

TEST_F(EncryptionTest, OwnKeyOfATableOrFieldMustBeOfferedAfterEachOpen) {
    const std::function<I_Encryptable&()> objects[] = {[&]() -> auto& {return OfTable();
}
, [&]() -> auto& {
    return OfField("name");
}
};  // namespace
for (const auto& object : objects) {
    object().Encrypt(mKey.get());
    EXPECT_FALSE(FilesShow(u"person 1"));

    Reopen();
    EXPECT_TRUE(object().get_RequiresEncryptionKey());
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, Table("people").FirstRecord());
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, AddPeople(Table("people"), 999, 999));
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, object().put_EncryptionKey(mOtherKey.get()));
    EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, object().Encrypt(mOtherKey.get()));

    object().put_EncryptionKey(mKey.get());
    ExpectPeople(Table("people"), kPeople);
    EXPECT_TRUE(mDatabase->Diagnose());
    object().Decrypt(mKey.get());
}
}  // namespace ork::test

TEST_F(EncryptionTest, KeysDoNotOverrideEachOther) {
    EXPECT_ERROR(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED, OfDatabase().Decrypt(mKey.get()));
    EXPECT_ERROR(ERR_ENCRYPTION_NOT_ENCRYPTED, OfTable().CheckEncryptionKey(mKey.get()));
    EXPECT_ERROR(ERR_ENCRYPTION_NOT_ROOT_OBJECT, OfTable().put_EncryptionKey(mKey.get()));

    OfField("story").Encrypt(mKey.get());
    EXPECT_FALSE(OfDatabase().get_CanBeEncrypted());
    EXPECT_ERROR(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED, OfDatabase().Encrypt(mOtherKey.get()));
    OfField("story").Decrypt(mKey.get());

    OfDatabase().Encrypt(mKey.get());
    EXPECT_ERROR(ERR_ENCRYPTION_KEY_OVERRIDING_NOT_ALLOWED, OfTable().Encrypt(mOtherKey.get()));
    mDatabase->Close();
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, OfDatabase().Decrypt(mKey.get()));
}

}  // namespace
}  // namespace ork::test
