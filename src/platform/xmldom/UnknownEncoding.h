// Character sets the parser does not know itself, through iconv: every single-byte set that
// iconv knows, and multi-byte sets without shift states whose sequences a lead byte announces
// (Shift_JIS, EUC-JP, GBK, Big5 and the like).
#pragma once

#include <expat.h>

// An XML_UnknownEncodingHandler: fills `info` and returns XML_STATUS_OK, or XML_STATUS_ERROR when
// iconv does not know `name` or the set cannot be described to the parser (UTF-32, UTF-7,
// ISO-2022 with its shift states). `data` is unused.
int HandleUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info);
