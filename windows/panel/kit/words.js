// Words the kit builds from numbers.

/** "1 account", "2 accounts"; the many form given for words such as "copy". */
export function plural(n, one, many = one + 's') {
  return `${n} ${n === 1 ? one : many}`;
}
