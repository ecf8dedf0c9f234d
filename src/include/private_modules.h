// The program's private modules, each loaded only by the runs that need it: the window,
// which brings the toolkit, and the game's XML parser, which brings libxml2 and the
// libraries that it needs. A start that loads neither stays quick.
#ifndef SETUP_PRIVATE_MODULES_H
#define SETUP_PRIVATE_MODULES_H

// A module, where it may be, and what a failure to load it says. Each message is a format
// to translate: the first two take the module's file and the reason or the program's
// version, the last the places looked in, one per line.
struct private_module {
    const char *file;         // its file name, which the build tree has beside the program
    const char *from_program; // its path from the installed program's directory
    const char *installed;    // where the build installs it
    const char *entry;        // the function that it exports
    const char *cannot_load;
    const char *other_version;
    const char *nowhere;
};

// The module's entry, asked with the program's version. Loaded once, from beside the
// program, else from the private directory of the installation that the program runs from,
// else from where the build installs it; the program ends with the module's message when it
// is nowhere, cannot be loaded or belongs to another version.
const void *LoadPrivateModule(const private_module &module);

#endif
