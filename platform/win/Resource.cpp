#include "win/Resource.h"

#include "win/Module.h"
#include "win/Utf.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace {

struct Table {
    std::map<DWORD, std::wstring> texts;
};

std::wstring Unescape(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\\' || i + 1 == utf8.size()) {
            out += utf8[i];
            continue;
        }
        switch (utf8[++i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += utf8[i]; break;
        }
    }
    return WinWidenUtf8(out);
}

bool ParseId(const std::string& text, DWORD& id) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
    if (*end || value > 0xFFFFFFFFull || text[0] == '-' || text[0] == '+')
        return false;
    id = static_cast<DWORD>(value);
    return true;
}

// Splits off the first word; `rest` keeps what follows the single separating blank or tab.
std::string Word(const std::string& line, std::string& rest) {
    const auto space = line.find_first_of(" \t");
    rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    return line.substr(0, space);
}

Table Read(const std::string& path) {
    Table table;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string rest;
        const std::string first = Word(line, rest);
        DWORD id = 0;
        if (ParseId(first, id))
            table.texts[id] = Unescape(rest);
    }
    return table;
}

const Table* Resources(HMODULE module) {
    static std::mutex mutex;
    static auto* cache = new std::map<std::string, Table>;
    const std::string file = WinModuleResourceFile(module);
    if (file.empty())
        return nullptr;
    std::lock_guard lock(mutex);
    auto it = cache->find(file);
    if (it == cache->end())
        it = cache->emplace(file, Read(file)).first;
    return &it->second;
}

} // namespace

bool WinLoadResourceText(HMODULE module, DWORD id, std::wstring& text) {
    const Table* table = module ? Resources(module) : nullptr;
    if (!table)
        return false;
    auto it = table->texts.find(id);
    if (it == table->texts.end())
        return false;
    text = it->second;
    return true;
}
