// Character sets the parser does not know itself, read through iconv. A set in which every
// character is one sequence of at most four bytes whose lead byte gives its length is described
// to the parser: every single-byte set, and multi-byte ones such as EUC-JP and GBK. Any other set
// that writes the XML declaration as ASCII does is turned into UTF-8 before the parser sees it
// (TranscodingReader.h): sets with shift states (ISO-2022-JP), with sequences of several lengths
// (GB18030) or with sequences of two characters (Big5-HKSCS). Other labels of the parser's own
// sets and the web's labels of sets it reads as a superset follow EncodingLabels.h.
#pragma once

#include <expat.h>

#include <string>

struct EncodingReading {
    enum class Kind {
        Described,   // `info` describes the set to the parser
        Native,      // `name` is the parser's own name of the set
        Transcoded,  // from `name` into UTF-8; from `superset` (when not empty) what `name` leaves undefined
        Refused,     // not read: `refusal` says why, and is empty when iconv does not know the set
    };
    Kind kind = Kind::Refused;
    std::string name;
    std::string superset;
    std::string refusal;
};

// How to read a document whose XML declaration names `label`, a set the parser does not know.
// Fills `info` only for Described, with a converter when the set has multi-byte sequences, which
// the parser releases through info->release. Throws std::bad_alloc when memory runs out.
EncodingReading ChooseEncodingReading(const XML_Char* label, XML_Encoding* info);
