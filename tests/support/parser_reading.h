// What the game's XML parser reads of a text, for tests that hold the program's reading
// against it.
#ifndef SETUP_TESTS_PARSER_READING_H
#define SETUP_TESTS_PARSER_READING_H

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <string>
#include <vector>

// Calls `take` with each element named `name` that the parser reads in `text`, siblings in
// their order; false, without a call, when the parser rejects the text.
template <typename Take>
bool ForEachParsedElement(const std::string &text, const char *name, Take take) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "game.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
    while (!todo.empty()) {
        xmlNodePtr node = todo.back();
        todo.pop_back();
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            if (xmlStrEqual(node->name, BAD_CAST name)) take(node);
            todo.push_back(node->children);
        }
    }
    xmlFreeDoc(doc);
    return true;
}

#endif
