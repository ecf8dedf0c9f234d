// The configurator's own settings, read from "setup.config".
#ifndef SETUP_SETTINGS_H
#define SETUP_SETTINGS_H

// Fills CONFIG from "setup.config"; ends the process when it cannot.
void LoadMainConfig();

// Releases CONFIG's strings and zeroes it, so that another settings file can be loaded.
void ClearMainConfig();

#endif
