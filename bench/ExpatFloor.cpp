// The floor of the load benchmarks: parses a file with expat and empty handlers, reading 64 KiB
// chunks straight into the parser's buffer. Exit status 0 when the file is well-formed.
#include <cstdio>
#include <expat.h>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tq_expat_floor FILE\n");
        return 2;
    }
    const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        std::perror(argv[1]);
        return 1;
    }
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_SetElementHandler(
        parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
    constexpr int kChunk = 1 << 16;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kChunk);
        const ssize_t count = buffer ? read(file, buffer, kChunk) : -1;
        if (count < 0 || XML_ParseBuffer(parser, static_cast<int>(count), count == 0) == XML_STATUS_ERROR) {
            std::fprintf(stderr, "%s: %s at line %lu\n", argv[1], XML_ErrorString(XML_GetErrorCode(parser)),
                         XML_GetCurrentLineNumber(parser));
            return 1;
        }
        if (count == 0) break;
    }
    XML_ParserFree(parser);
    close(file);
    return 0;
}
