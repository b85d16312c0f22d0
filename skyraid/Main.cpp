// skyraid: the plane raid. Intro, then missions at the level chosen on the console until q, then
// the closing screen.
#include "Skyraid.h"

#include "gamekit/graph.h"
#include "gamekit/io.h"
#include "gamekit/usage.h"

using Skyraid::exit2;
using Skyraid::niveau;

namespace {

constexpr const char* USAGE = "Usage: skyraid\n"
                              "A plane raid: shoot down 80 enemy planes, then bomb the bunker.\n"
                              "Keys:\n"
                              "  e n h           start a mission: easy, normal, hard\n"
                              "  Up Down         climb, dive\n"
                              "  space           shoot\n"
                              "  0               drop the bomb\n"
                              "  q               end the mission; on the choice screen, leave\n";

} // namespace

int main(int argc, char** argv)
{
    if (Kit::AnswerHelp(argc, argv, USAGE))
        return 0;
    if (!Graph::Init(1, 1, 599, 599)) {
        IO::WrStr("Sorry, graphics doesn't work");
        IO::WrLn();
        return 1;
    }
    Skyraid::Sound();
    Skyraid::Intro();
    do {
        Skyraid::Kies();
        niveau = static_cast<char>(IO::RdKey());
        if (Skyraid::SetLevel(niveau))
            Skyraid::Start();
        else if (niveau == 'q')
            exit2 = true;
        else
            IO::WrStr(" ");
    } while (!exit2);
    Skyraid::Outro();
    return 0;
}
