// The program's texts in the user's language, from the catalogs of its text domain.
#ifndef SETUP_TRANSLATIONS_H
#define SETUP_TRANSLATIONS_H

// Takes the user's locale from the environment and binds the text domain to the catalogs of
// the copy of the program that runs (see translations.cpp), or to those in $SETUP_LOCALEDIR
// when it is set.
// Called first thing: every text the program writes goes through the catalogs after.
void use_translations();

#endif
