/*
 * Works out from the arguments and one environment value which roster to open, and holds the usage
 * text. ChooseServer starts from the environment's address and reads the arguments from left to
 * right, so a later --server replaces an earlier one. The first argument it cannot use ends the
 * reading with error set; the other fields then hold only what came before it, so callers need to
 * look at error first.
 */
#include "ServerChoice.h"

// A const at namespace scope is local to its file by default; the header's extern declaration
// gives this one external linkage.
const char* const kUsage = "Usage: quillmere [--server ADDRESS [--import-roster FILE]]\n"
                           "\n"
                           "Keeps a roster of students. Without --server the roster is the file\n"
                           "$XDG_DATA_HOME/quillmere/students.bin, and one copy of Quillmere opens it at a time.\n"
                           "\n"
                           "  --server ADDRESS  open the roster kept on a PostgreSQL server, which several desks\n"
                           "                    open at once. ADDRESS is any libpq connection string or URI, e.g.\n"
                           "                    'postgresql://host/school' or 'host=db1,db2 dbname=school\n"
                           "                    target_session_attrs=read-write'. Passwords come from ~/.pgpass,\n"
                           "                    PGPASSWORD or a service file, as libpq takes them; Quillmere stores none.\n"
                           "  --import-roster FILE\n"
                           "                    with --server: add the students of the roster file FILE (students.bin\n"
                           "                    or a copy of it) at the end of the server's roster, byte for byte and\n"
                           "                    all in one transaction, then end without opening the window.\n"
                           "  --help            show this text.\n"
                           "\n"
                           "QUILLMERE_SERVER, when set, is the address used without --server.\n";

// The arguments must come without the program's name: reading starts at index 0, and the name
// would be refused as unknown.
ServerChoice ChooseServer(const std::vector<std::string>& arguments, const char* environment)
{
    ServerChoice choice;
    // An empty value counts as unset.
    if (environment && *environment)
        choice.address = environment;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            choice.help = true;
        } else if (argument == "--server") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                choice.error = "--server needs the server's address";
                return choice;
            }
            // Stepping i past the value keeps it from being read again as an option.
            choice.address = arguments[++i];
        } else if (argument == "--import-roster") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                choice.error = "--import-roster needs the roster file";
                return choice;
            }
            choice.importRoster = arguments[++i];
        } else if (argument.rfind("--server=", 0) == 0) {
            // The prefix is 9 characters long, so "--server=host=db1" gives "host=db1".
            choice.address = argument.substr(9);
            if (choice.address.empty()) {
                choice.error = "--server needs the server's address";
                return choice;
            }
        } else {
            choice.error = "unknown argument: " + argument;
            return choice;
        }
    }
    // This check waits for the end because --server may follow --import-roster.
    if (!choice.importRoster.empty() && choice.address.empty())
        choice.error = "--import-roster needs --server (or QUILLMERE_SERVER)";
    return choice;
}
