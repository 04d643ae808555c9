-- Placed after the plug-in on the test track: the plug-in's notes become impulses an audio export can carry.
ardour {
	["type"]    = "dsp",
	name        = "Tamberlo Note Marks",
	category    = "Utility",
	license     = "MIT",
	author      = "Quorvane",
	description = [[Left channel passes; the right channel carries one sample of note × 128 + velocity per note-on]]
}

-- The notes end here: its MIDI output stays empty. Passed on to the track's MIDI output port, they would reach
-- the dummy backend at positions beyond a split cycle, which corrupts Ardour's memory.
function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 2, audio_out = 2 } }
end

function dsp_configure (ins, outs)
	n_out = outs
end

-- Ardour may split a cycle: this call covers [offset, offset + n_samples) of buffers whose MIDI event times
-- count from the cycle's start.
function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)

	local right = out_map:get (ARDOUR.DataType ("audio"), 1)
	local midi = in_map:get (ARDOUR.DataType ("midi"), 0)
	if right == ARDOUR.ChanMapping.Invalid then
		return
	end
	local audio = bufs:get_audio (right)
	audio:silence (n_samples, offset)
	if midi == ARDOUR.ChanMapping.Invalid then
		return
	end

	local marks = audio:data (offset):array ()
	for _, event in pairs (bufs:get_midi (midi):table ()) do
		local t, d = event:time (), event:buffer ():array ()
		if t >= offset and t < offset + n_samples and event:size () == 3 and (d[1] >> 4) == 9 and d[3] > 0 then
			marks[t - offset + 1] = d[2] * 128 + d[3]
		end
	end

	local midiOut = out_map:get (ARDOUR.DataType ("midi"), 0)
	if midiOut ~= ARDOUR.ChanMapping.Invalid then
		bufs:get_midi (midiOut):silence (n_samples, offset)
	end
end
