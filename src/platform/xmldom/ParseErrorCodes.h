// The codes that IXMLDOMParseError::get_errorCode reports, one per kind of error. Every code is a
// negative 32-bit value: 0xC00CE5nn. Codes 0xC00CE501 to 0xC00CE52B follow the parser's own error
// kinds (the table in DomBuilderErrors.cpp gives each its reason); codes from 0xC00CE580 on are
// the component's own.
#pragma once

#include "platform/win/WinTypes.h"

namespace XmlParseError {

inline constexpr LONG Code(ULONG value) { return static_cast<LONG>(value); }

inline constexpr LONG kNone = 0;

// Kinds the parser finds.
inline constexpr LONG kOutOfMemory = Code(0xC00CE501);
inline constexpr LONG kSyntax = Code(0xC00CE502);
inline constexpr LONG kNoElements = Code(0xC00CE503);
inline constexpr LONG kInvalidToken = Code(0xC00CE504);
inline constexpr LONG kUnclosedToken = Code(0xC00CE505);
inline constexpr LONG kPartialCharacter = Code(0xC00CE506);
inline constexpr LONG kTagMismatch = Code(0xC00CE507);
inline constexpr LONG kDuplicateAttribute = Code(0xC00CE508);
inline constexpr LONG kJunkAfterDocumentElement = Code(0xC00CE509);
inline constexpr LONG kParameterEntityReference = Code(0xC00CE50A);
inline constexpr LONG kUndefinedEntity = Code(0xC00CE50B);
inline constexpr LONG kRecursiveEntityReference = Code(0xC00CE50C);
inline constexpr LONG kAsynchronousEntity = Code(0xC00CE50D);
inline constexpr LONG kBadCharacterReference = Code(0xC00CE50E);
inline constexpr LONG kBinaryEntityReference = Code(0xC00CE50F);
inline constexpr LONG kAttributeExternalEntityReference = Code(0xC00CE510);
inline constexpr LONG kMisplacedXmlDeclaration = Code(0xC00CE511);
inline constexpr LONG kUnknownEncoding = Code(0xC00CE512);
inline constexpr LONG kIncorrectEncoding = Code(0xC00CE513);
inline constexpr LONG kUnclosedCdataSection = Code(0xC00CE514);
inline constexpr LONG kExternalEntityHandling = Code(0xC00CE515);
inline constexpr LONG kNotStandalone = Code(0xC00CE516);
inline constexpr LONG kUnexpectedState = Code(0xC00CE517);
inline constexpr LONG kEntityDeclaredInParameterEntity = Code(0xC00CE518);
inline constexpr LONG kUnboundPrefix = Code(0xC00CE51B);
inline constexpr LONG kUndeclaringPrefix = Code(0xC00CE51C);
inline constexpr LONG kIncompleteParameterEntity = Code(0xC00CE51D);
inline constexpr LONG kXmlDeclaration = Code(0xC00CE51E);
inline constexpr LONG kTextDeclaration = Code(0xC00CE51F);
inline constexpr LONG kPublicId = Code(0xC00CE520);
inline constexpr LONG kReservedPrefixXml = Code(0xC00CE526);
inline constexpr LONG kReservedPrefixXmlns = Code(0xC00CE527);
inline constexpr LONG kReservedNamespaceUri = Code(0xC00CE528);
inline constexpr LONG kAmplificationLimit = Code(0xC00CE52B);

// Kinds the component finds.
inline constexpr LONG kUnreadableStream = Code(0xC00CE580);  // the stream's Read failed
inline constexpr LONG kEntityContent = Code(0xC00CE581);     // an entity's replacement text is not well-formed content
inline constexpr LONG kColonInName = Code(0xC00CE582);       // a PI target, entity or notation name with a colon
inline constexpr LONG kDocumentTooLarge = Code(0xC00CE583);  // more nodes or text than the store can index or map
inline constexpr LONG kInternal = Code(0xC00CE584);          // a parser error the component has no kind for
inline constexpr LONG kEntityNestingLimit =
    Code(0xC00CE585);  // entities could nest deeper than the parser expands safely

}  // namespace XmlParseError
