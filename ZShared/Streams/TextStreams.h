#pragma once

#include "ZShared/Files/I_File.h"
#include "ZShared/Streams/I_OStream.h"

namespace ork {

/// Appends to a string that outlives the stream.
class String_Stream final : public I_OStream {
public:
    explicit String_Stream(String& ioTarget) : mTarget(ioTarget) {}

    void WriteText(std::u16string_view inText) override;
    void Flush() override {}

private:
    String& mTarget;
};

/// Writes UTF-8 to the end of an open file. Text is buffered: call Flush() before the file is closed,
/// and to learn of a failure to write the last of it.
smart_ptr<I_OStream> CreateTextStreamOnFile(smart_ptr<I_File> inFile);

/// The same on a file that is made anew at the location and closed with the stream.
smart_ptr<I_OStream> CreateTextStream(smart_ptr<I_Location> inLocation);

/// The file at the location, opened for writing when it exists and created otherwise.
smart_ptr<I_File> CreateOrOpenTextFile(smart_ptr<I_Location> inLocation);

}  // namespace ork
