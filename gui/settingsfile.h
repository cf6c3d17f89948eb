#pragma once

// The program's settings file, relative to the working directory the program
// is started in, so a measurement folder carries its own settings.
#define CONF_FILE "veltor.ini"
