// Writes deterministic XML test files of the shapes the benchmarks measure:
//   records  attribute-heavy records, as in a map-data export
//   text     mixed content with comments, CDATA, processing instructions and an entity
//   wide     one root with a given number of children
//   deep     elements nested a given number of levels
// Usage: tq_generate_xml SHAPE SIZE OUTPUT, where SIZE is bytes for records and text (K, M, G
// suffixes allowed) and a count for wide and deep.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A small fixed-seed generator, so that every run writes the same bytes.
class Random {
public:
    std::uint32_t Next()
    {
        // An xorshift step: each line can be undone, so a nonzero state never becomes zero. A zero
        // state would stay zero for good, which is why the seed must not be 0.
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    // Gives 0 to limit - 1; limit must not be 0.
    std::uint32_t Below(std::uint32_t limit) { return Next() % limit; }

private:
    std::uint32_t m_state = 2463534242u;
};

// Gathers output in about 1 MiB blocks before handing it to stdio. It borrows the FILE and doesn't
// close it, so the Writer must be destroyed, which flushes the last block, before the owner calls
// fclose.
class Writer {
public:
    explicit Writer(std::FILE* file) : m_file(file) { m_buffer.reserve(1 << 20); }
    ~Writer() { Flush(); }
    void Put(const std::string& text)
    {
        m_buffer += text;
        // Counts bytes accepted, including those still in the buffer, so the size loops below can
        // stop at the right place without flushing.
        m_written += text.size();
        if (m_buffer.size() >= (1 << 20)) Flush();
    }
    std::uint64_t Written() const { return m_written; }
    bool Flush()
    {
        const bool ok = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size();
        // Emptied after a short write too, so no byte is handed over twice.
        m_buffer.clear();
        return ok;
    }

private:
    std::FILE* m_file;
    std::string m_buffer;
    std::uint64_t m_written = 0;
};

// Callers draw an index with Below(16), so the table must keep at least 16 entries. The words are
// plain letters, so they need no escaping in attributes, text or comments.
const char* const kWords[] = {"tarn",  "quill", "river",  "stone", "moss",  "heron", "ridge",  "fern",
                              "cairn", "brook", "lichen", "alder", "marsh", "crag",  "willow", "pebble"};

std::string Words(Random& random, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += kWords[random.Below(16)];
    }
    return text;
}

// The size is a lower bound: it is tested only between records, so the last record is completed
// and the closing tag comes on top. The header counts too: at 87 bytes, it alone satisfies a size
// of 87 or less, and no record is written.
void WriteRecords(Writer& out, std::uint64_t size)
{
    Random random;
    out.Put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"tq_generate_xml\">\n");
    for (std::uint64_t id = 1; out.Written() < size; ++id) {
        const double lat = 50.0 + random.Below(1000000) / 1e6;
        const double lon = 7.0 + random.Below(1000000) / 1e6;
        char line[256];
        std::snprintf(line, sizeof line, " <node id=\"%llu\" lat=\"%.7f\" lon=\"%.7f\" version=\"%u\" user=\"%s\">\n",
                      static_cast<unsigned long long>(id), lat, lon, 1 + random.Below(9), kWords[random.Below(16)]);
        out.Put(line);
        // Below(3) gives 0 to 2, so a node has one to three tags.
        const int tags = 1 + static_cast<int>(random.Below(3));
        for (int t = 0; t < tags; ++t)
            out.Put("  <tag k=\"" + std::string(kWords[random.Below(16)]) + "\" v=\"" + Words(random, 2) + "\"/>\n");
        out.Put(" </node>\n");
    }
    out.Put("</osm>\n");
}

// Stops like WriteRecords, on whole chapters once the size is reached.
void WriteText(Writer& out, std::uint64_t size)
{
    Random random;
    out.Put("<?xml version=\"1.0\"?>\n<!DOCTYPE book [\n  <!ENTITY place \"the high tarn\">\n]>\n<book>\n");
    for (std::uint64_t chapter = 1; out.Written() < size; ++chapter) {
        out.Put(" <chapter n=\"" + std::to_string(chapter) + "\">\n  <title>" + Words(random, 4) + "</title>\n");
        for (int p = 0; p < 6; ++p) {
            out.Put("  <p>" + Words(random, 12) + " <em>" + Words(random, 2) + "</em> " + Words(random, 10) +
                    " near &place; " + Words(random, 6) + ".</p>\n");
        }
        // The bare < and & are legal here because CDATA content is not read as markup.
        out.Put("  <!-- " + Words(random, 5) + " -->\n  <![CDATA[" + Words(random, 8) + " <raw> & more]]>\n");
        out.Put("  <?layout columns=\"2\"?>\n </chapter>\n");
    }
    out.Put("</book>\n");
}

void WriteWide(Writer& out, std::uint64_t count)
{
    out.Put("<?xml version=\"1.0\"?>\n<items>\n");
    for (std::uint64_t i = 0; i < count; ++i) out.Put(" <item n=\"" + std::to_string(i) + "\">value</item>\n");
    out.Put("</items>\n");
}

// No whitespace goes between the tags, so each level has a single child: a count of 2 gives
// <d><d>leaf</d></d>.
void WriteDeep(Writer& out, std::uint64_t count)
{
    out.Put("<?xml version=\"1.0\"?>\n");
    for (std::uint64_t i = 0; i < count; ++i) out.Put("<d>");
    out.Put("leaf");
    for (std::uint64_t i = 0; i < count; ++i) out.Put("</d>");
    out.Put("\n");
}

// Reads a decimal number with at most one suffix letter, in powers of 1024: "64M" gives 64 *
// 1048576 = 67108864. The suffix works for counts as well, so wide with 1K writes 1024 items. On
// failure, size is left untouched.
bool ParseSize(const char* text, std::uint64_t& size)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text) return false;
    std::uint64_t scale = 1;
    if (*end == 'K' || *end == 'k') scale = 1ull << 10;
    else if (*end == 'M' || *end == 'm') scale = 1ull << 20;
    else if (*end == 'G' || *end == 'g') scale = 1ull << 30;
    else if (*end != '\0') return false;
    // Refuses anything after the suffix, such as "64MB". The first test keeps end[1] from being
    // read past the terminator of a plain number.
    if (*end != '\0' && end[1] != '\0') return false;
    size = value * scale;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t size = 0;
    if (argc != 4 || !ParseSize(argv[2], size)) {
        std::fprintf(stderr, "usage: tq_generate_xml records|text|wide|deep SIZE OUTPUT\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[3], "wb");
    if (!file) {
        std::perror(argv[3]);
        return 1;
    }
    {
        // The inner block ends the Writer's life, and so flushes it, while the file is still open.
        Writer out(file);
        const std::string shape = argv[1];
        if (shape == "records") WriteRecords(out, size);
        else if (shape == "text") WriteText(out, size);
        else if (shape == "wide") WriteWide(out, size);
        else if (shape == "deep") WriteDeep(out, size);
        else {
            std::fprintf(stderr, "unknown shape: %s\n", argv[1]);
            return 2;
        }
    }
    // stdio may still hold bytes at this point, so an error in writing them out shows up here as
    // status 1.
    return std::fclose(file) == 0 ? 0 : 1;
}
