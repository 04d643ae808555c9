-- Loads the saved test session (the plug-in restores its state through the host) and exports its range
-- as 32-bit float through the master bus, with the host's block size given.
-- Arguments: session folder, session name, block size, export preset id, output folder, length in samples.
local dir, name, block, preset, folder, length = arg[1], arg[2], tonumber (arg[3]), arg[4], arg[5], tonumber (arg[6])

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
backend:set_buffer_size (block)
local session = load_session (dir, name)
assert (session, "cannot load the session")
assert (backend:buffer_size () == block, "the host's block size is " .. backend:buffer_size ())

local export = session:simple_export ()
assert (export:set_preset (preset), "the export preset is not installed")
export:set_folder (folder)
export:set_name ("export")
export:set_range (0, length)
assert (export:run_export (), "the export failed")
print ("tamberlo: done")
close_session ()
