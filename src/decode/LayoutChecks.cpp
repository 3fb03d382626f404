/*
 * Turns the layout of a run into messages on the console. One check compares nothing but array
 * names; the other walks a finished TPlacement and reports what it finds there. Both send an error
 * as a diagnostic at the array's name together with a printf-style line, then add notes that point
 * at the other place involved. The second check matches arrays to their places purely by index, so
 * its modules must be the ones the placement was computed from, in the same order and with the
 * same arrays.
 */
#include "decode/LayoutChecks.h"

#include "report/Console.h"
#include "decode/Decodesrcarrayunit.h"
#include "decode/FirstIndex.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

// A message of the layout about a module's source, at the token at `place`.
TDiagnostic At(int number, const TDecodeSrc& module, const TSourcePlace& place, std::string text) {
    TDiagnostic diagnostic;
    diagnostic.Number = number;
    diagnostic.Text = std::move(text);
    return console::AtPlace(std::move(diagnostic), module.SrcFileName, place);
}

// Goes through At so that a note gets its file and place the same way as an error. A note has no
// number of its own, so the 0 passed on is paired with Numbered switched off.
TDiagnostic NoteAt(const TDecodeSrc& module, const TSourcePlace& place, std::string text) {
    TDiagnostic note = At(0, module, place, std::move(text));
    note.Note = true;
    note.Numbered = false;
    return note;
}

}  // namespace

// Works in one pass and stores an array only when its name is new, so each repeat is reported
// against the first holder of the name and not against the previous repeat. For the names A, B, A,
// A the stored arrays are A and B, and both later A's point back to the first. Two arrays of one
// module count as well as arrays of different modules.
void ReportSharedNames(const std::vector<const TDecodeSrc*>& modules) {
    // Every array of the run, with its module, and the first of each name.
    std::vector<const TDecodeSrcArray*> arrays;
    // Runs parallel to `arrays`: the same index gives the module an array came from, so both must
    // grow together.
    std::vector<uint32_t> moduleOf;
    // Captures `arrays` by reference, because the vector is still empty here and names are looked
    // up by index as it fills.
    const auto nameOf = [&arrays](uint32_t index) { return std::string_view(arrays[index]->Name); };
    TFirstIndex<decltype(nameOf)> first(nameOf);
    for (uint32_t m = 0; m < modules.size(); ++m) {
        const TDecodeSrc& module = *modules[m];
        for (int i = 0; i < module.Arrays.Count(); ++i) {
            const TDecodeSrcArray* array = module.Arrays.Get(i);
            const int64_t earlier = first.Find(array->Name);
            if (earlier < 0) {
                arrays.push_back(array);
                moduleOf.push_back(m);
                // Comes after the push, since nameOf reads arrays[index] and the new entry has to
                // exist by then.
                first.Add(static_cast<uint32_t>(arrays.size() - 1));
                continue;
            }
            const TDecodeSrc& earlierModule = *modules[moduleOf[static_cast<size_t>(earlier)]];
            console::Report(At(24, module, array->NamePlace,
                               "array " + Quoted(array->Name) + " has the name of an array of " +
                                   Quoted(earlierModule.SrcFileName)),
                            "Error 024: Array '%s' of '%s' has the name of an array of '%s'\n", array->Name.c_str(),
                            module.SrcFileName.c_str(), earlierModule.SrcFileName.c_str());
            console::Note(NoteAt(earlierModule, arrays[static_cast<size_t>(earlier)]->NamePlace,
                                 "the first array named " + Quoted(array->Name)));
        }
    }
}

void ReportPlacement(const std::vector<const TDecodeSrc*>& modules, const TPlacement& placement) {
    // The arrays in command order: module by module, each one's in turn.
    std::vector<const TDecodeSrcArray*> arrays;
    arrays.reserve(placement.Arrays.size());
    for (const TDecodeSrc* module : modules) {
        for (int i = 0; i < module->Arrays.Count(); ++i) arrays.push_back(module->Arrays.Get(i));
    }
    // One iterator serves the whole walk. Overlaps is ordered by the later array, as the loop
    // below is, so each entry comes up exactly when its array does. With the entries {0,3}, {1,3},
    // {2,5}, index 3 reports two overlaps and index 5 the last; an entry out of order would hold
    // up all behind it.
    auto overlap = placement.Overlaps.begin();
    for (size_t index = 0; index < arrays.size(); ++index) {
        const TDecodeSrcArray& array = *arrays[index];
        const TArrayPlace& place = placement.Arrays[index];
        // One past the last byte: an array at 0x7FF0 of size 0x20 is shown as 0x7FF0..0x8010.
        const uint32_t end = place.Address + place.Size;
        const TDecodeSrc& module = *modules[place.Module];
        if (!place.Fits) {
            console::Report(At(19, module, array.NamePlace,
                               "array " + Quoted(array.Name) + " at " + Address(place.Address) + ".." +
                                   Address(end) + " exceeds the image size 0x8000"),
                            "Error 019: Array '%s' 0x%04X..0x%04X exceeds image size 0x8000\n", array.Name.c_str(),
                            place.Address, end);
            // Skipping the overlap loop loses nothing, as PlaceModules records overlaps between
            // fitting arrays only and the iterator never waits at this index.
            continue;
        }
        for (; overlap != placement.Overlaps.end() && overlap->Later == index; ++overlap) {
            const TDecodeSrcArray& other = *arrays[overlap->Earlier];
            const TArrayPlace& otherPlace = placement.Arrays[overlap->Earlier];
            const uint32_t otherEnd = otherPlace.Address + otherPlace.Size;
            const TDecodeSrc& otherModule = *modules[otherPlace.Module];
            const std::string& source = module.SrcFileName;
            const std::string& otherSource = otherModule.SrcFileName;
            console::Report(At(22, module, array.NamePlace,
                               "array " + Quoted(array.Name) + " at " + Address(place.Address) + ".." +
                                   Address(end) + " overlaps " + Quoted(other.Name) + " at " +
                                   Address(otherPlace.Address) + ".." + Address(otherEnd) + " of " +
                                   Quoted(otherSource)),
                            "Error 022: Array '%s' 0x%04X..0x%04X of '%s' overlaps '%s' 0x%04X..0x%04X of '%s'\n",
                            array.Name.c_str(), place.Address, end, source.c_str(), other.Name.c_str(),
                            otherPlace.Address, otherEnd, otherSource.c_str());
            // Where to mend it: the other array in its own source, and the
            // address in this module's start record.
            console::Note(NoteAt(otherModule, other.NamePlace,
                                 Quoted(other.Name) + " lies at " + Address(otherPlace.Address) + ".." +
                                     Address(otherEnd)));
            // Gives the address of the module, not of the array: for an array at 0x1010 in a
            // module placed at 0x1000 the note says 0x1000.
            console::Note(NoteAt(module, module.StartValuePlace,
                                 Quoted(source) + " is fixed at " + Address(placement.ModuleAddresses[place.Module]) +
                                     " here"));
        }
    }
}
