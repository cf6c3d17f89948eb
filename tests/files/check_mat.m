% Loads a MAT file with GNU Octave and prints what it holds, for the export
% tests, in the format of check_mat.py (without the header line).
% Usage: octave-cli check_mat.m <file>
args = argv();
% A file of the header alone is valid, but Octave's load returns nothing
% for it; ask for its list of variables first.
if isempty(whos("-file", args{1}))
  exit(0);
end
contents = load(args{1});
names = fieldnames(contents);
for n = 1:numel(names)
  value = contents.(names{n});
  printf("var %s %d %d %s\n", names{n}, rows(value), columns(value), class(value));
  printf("bits");
  flat = reshape(value.', 1, []);
  for k = 1:numel(flat)
    printf(" %s", num2hex(flat(k)));
  end
  printf("\n");
end
