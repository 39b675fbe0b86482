// The ECMAScript search as a JavaScript engine runs it: for each line "flag<TAB>pattern<TAB>text"
// (pattern and text as hexadecimal UTF-16 code units, four digits each; flag 1 = case-sensitive,
// otherwise ignore case), one line "1" (found), "0" (not found), "B" (the pattern is not
// ECMAScript). The patterns and texts are short: each search takes at most milliseconds.
// Usage: node ecmascript_search.js CASES ANSWERS
'use strict';
const fs = require('fs');

function units(hex) {
  let s = '';
  for (let i = 0; i + 4 <= hex.length; i += 4)
    s += String.fromCharCode(parseInt(hex.substr(i, 4), 16));
  return s;
}

const lines = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((l) => l.length > 0);
const answers = [];
for (const line of lines) {
  const [flag, patternHex, textHex] = line.split('\t');
  let expression;
  try {
    expression = new RegExp(units(patternHex), flag === '1' ? '' : 'i');
  } catch (e) {
    answers.push('B');
    continue;
  }
  answers.push(expression.test(units(textHex || '')) ? '1' : '0');
}
fs.writeFileSync(process.argv[3], answers.join('\n') + '\n');
