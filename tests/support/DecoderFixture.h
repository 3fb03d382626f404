// A decoder reading a source text written to a temporary file, with its
// console output captured.
#pragma once

#include "decode/Decodesrcarrayunit.h"
#include "TestSupport.h"
#include "source/TextReader.h"
#include "decode/TokenReader.h"

#include <memory>
#include <string>

namespace testsupport {

class TDecoderFixture {
public:
    explicit TDecoderFixture(const std::string& source) {
        WriteFile(Dir / "app.src", source);
        Decoder.SrcFileName = Dir / "app.src";
        Reader = TTextReader::Open(Decoder.SrcFileName);
        Stream = std::make_unique<TTokenStream>(*Reader);
    }

    // Puts an array of that name and address into the table.
    void AddArray(const std::string& name, int address) {
        auto array = std::make_unique<TDecodeSrcArray>();
        array->Name = name;
        array->SetAddress(address);
        array->AllocData(0);
        Decoder.Arrays.Add(std::move(array));
    }

    TTempDir Dir;
    TConsoleCapture Console;
    TDecodeSrc Decoder;
    std::unique_ptr<TTextReader> Reader;
    std::unique_ptr<TTokenStream> Stream;
};

}  // namespace testsupport
