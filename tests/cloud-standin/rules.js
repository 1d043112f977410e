// Reads and enforces a document access-rules file (config/firestore.rules) the way the document
// service does, for the subset the file uses: nested `match` blocks with {name} and {name=**}
// segments, `allow <operations>: if <condition>;`, and conditions built from `request.auth`,
// `request.resource.data`, `resource.data`, the path's names, `null`/`true`/`false`, numbers and
// 'texts', `== != < <= > >=`, `&& || !`, `is string|int|bool|map|list`, and `.size()`.
// Anything else in the file stops the stand-in from starting, so the file and what the stand-in
// enforces cannot drift apart. A condition that fails to evaluate (a missing field, a member of
// null) refuses, as the service does.

const OPERATIONS = { read: ['get', 'list'], write: ['create', 'update', 'delete'], get: ['get'], list: ['list'], create: ['create'], update: ['update'], delete: ['delete'] };

class RuleError extends Error {}

function tokenize(text) {
  const tokens = [];
  const pattern = /\s+|(==|!=|<=|>=|&&|\|\||[<>!().,])|([A-Za-z_][A-Za-z0-9_]*)|([0-9]+)|'([^'\\]*)'|(\S)/gy;
  let match;
  while ((match = pattern.exec(text)) !== null) {
    const [, op, ident, number, string, other] = match;
    if (other !== undefined) throw new Error(`unsupported character ${other} in condition: ${text}`);
    if (op !== undefined) tokens.push({ op });
    else if (ident !== undefined) tokens.push({ ident });
    else if (number !== undefined) tokens.push({ value: Number(number) });
    else if (string !== undefined) tokens.push({ value: string });
  }
  return tokens;
}

// Parses a condition into a function of the evaluation context; throws on anything unsupported.
function compile(text) {
  const tokens = tokenize(text);
  let at = 0;
  const peek = (op) => tokens[at] && tokens[at].op === op;
  const take = (op) => {
    if (!peek(op)) throw new Error(`expected ${op} in condition: ${text}`);
    at++;
  };
  const binary = (next, ops, apply) => () => {
    let left = next();
    while (tokens[at] && ops.includes(tokens[at].op)) {
      const op = tokens[at++].op;
      const l = left;
      const r = next();
      left = (ctx) => apply(op, l, r, ctx);
    }
    return left;
  };
  const primary = () => {
    const token = tokens[at++];
    if (!token) throw new Error(`condition ends early: ${text}`);
    if (token.op === '(') {
      const inner = or();
      take(')');
      return inner;
    }
    if (token.op === '!') {
      const inner = postfix();
      return (ctx) => {
        const value = inner(ctx);
        if (typeof value !== 'boolean') throw new RuleError('! of a non-boolean');
        return !value;
      };
    }
    if ('value' in token) return () => token.value;
    if (token.ident === 'null') return () => null;
    if (token.ident === 'true') return () => true;
    if (token.ident === 'false') return () => false;
    if (token.ident === 'request' || token.ident === 'resource') return (ctx) => ctx[token.ident];
    if (token.ident) {
      const name = token.ident;
      return (ctx) => {
        if (!Object.hasOwn(ctx.vars, name)) throw new RuleError(`unknown name ${name}`);
        return ctx.vars[name];
      };
    }
    throw new Error(`unexpected ${token.op} in condition: ${text}`);
  };
  const postfix = () => {
    let value = primary();
    while (peek('.')) {
      at++;
      const member = tokens[at++]?.ident;
      if (!member) throw new Error(`expected a member name in condition: ${text}`);
      const base = value;
      if (peek('(')) {
        take('(');
        take(')');
        if (member !== 'size') throw new Error(`unsupported function ${member}() in condition: ${text}`);
        value = (ctx) => {
          const of = base(ctx);
          if (typeof of === 'string') return [...of].length;
          if (Array.isArray(of)) return of.length;
          if (of && typeof of === 'object') return Object.keys(of).length;
          throw new RuleError('size() of a value without one');
        };
      } else {
        value = (ctx) => {
          const of = base(ctx);
          if (of === null || typeof of !== 'object' || !Object.hasOwn(of, member)) throw new RuleError(`no member ${member}`);
          return of[member];
        };
      }
    }
    return value;
  };
  const TYPES = { string: (v) => typeof v === 'string', int: Number.isInteger, bool: (v) => typeof v === 'boolean', map: (v) => v !== null && typeof v === 'object' && !Array.isArray(v), list: Array.isArray };
  const comparison = () => {
    const left = postfix();
    const token = tokens[at];
    if (token && ['==', '!=', '<', '<=', '>', '>='].includes(token.op)) {
      at++;
      const right = postfix();
      return (ctx) => {
        const l = left(ctx);
        const r = right(ctx);
        switch (token.op) {
          case '==': return l === r;
          case '!=': return l !== r;
          default:
            if (typeof l !== 'number' || typeof r !== 'number') throw new RuleError('ordering of non-numbers');
            return token.op === '<' ? l < r : token.op === '<=' ? l <= r : token.op === '>' ? l > r : l >= r;
        }
      };
    }
    if (token && token.ident === 'is') {
      at++;
      const type = tokens[at++]?.ident;
      if (!Object.hasOwn(TYPES, type)) throw new Error(`unsupported type ${type} in condition: ${text}`);
      return (ctx) => TYPES[type](left(ctx));
    }
    return left;
  };
  const logical = (op, ctx, l, r) => {
    const a = l(ctx);
    if (typeof a !== 'boolean') throw new RuleError(`${op} of a non-boolean`);
    if (op === '&&' ? !a : a) return a;
    const b = r(ctx);
    if (typeof b !== 'boolean') throw new RuleError(`${op} of a non-boolean`);
    return b;
  };
  const and = binary(comparison, ['&&'], (op, l, r, ctx) => logical(op, ctx, l, r));
  const or = binary(and, ['||'], (op, l, r, ctx) => logical(op, ctx, l, r));
  const condition = or();
  if (at !== tokens.length) throw new Error(`unexpected text after the condition: ${text}`);
  return condition;
}

function stripComments(text) {
  return text.replace(/\/\/[^\n]*/g, '');
}

/** The `allow` statements of a rules text, each with its path pattern (segments). */
export function parseRules(source) {
  const text = stripComments(source);
  const rules = [];
  const scopes = []; // segment lists, one per open block
  let at = 0;
  const skipSpace = () => {
    while (at < text.length && /\s/.test(text[at])) at++;
  };
  for (;;) {
    skipSpace();
    if (at >= text.length) break;
    const rest = text.slice(at);
    let m;
    if ((m = /^rules_version\s*=\s*'2'\s*;/.exec(rest))) {
      at += m[0].length;
    } else if ((m = /^service\s+cloud\.firestore\s*\{/.exec(rest))) {
      at += m[0].length;
      scopes.push([]);
    } else if ((m = /^match\s+(\/\S*)\s*\{/.exec(rest))) {
      at += m[0].length;
      scopes.push(m[1].split('/').filter(Boolean));
    } else if ((m = /^allow\s+([a-z,\s]+):\s*if\s+([^;]+);/.exec(rest))) {
      at += m[0].length;
      const operations = m[1].split(',').map((s) => s.trim());
      for (const op of operations) if (!Object.hasOwn(OPERATIONS, op)) throw new Error(`unknown operation ${op}`);
      rules.push({ pattern: scopes.flat(), operations: operations.flatMap((op) => OPERATIONS[op]), condition: compile(m[2].trim()), text: m[2].trim() });
    } else if (rest[0] === '}') {
      if (!scopes.length) throw new Error('unbalanced } in the rules');
      scopes.pop();
      at++;
    } else {
      throw new Error(`unsupported rules text: ${rest.slice(0, 60)}`);
    }
  }
  if (scopes.length) throw new Error('unclosed block in the rules');
  return rules;
}

/** The names a pattern binds for `segments`, or null when it does not match. */
function bind(pattern, segments) {
  const vars = {};
  for (let i = 0; i < pattern.length; i++) {
    const part = pattern[i];
    const wild = /^\{([A-Za-z_]+)=\*\*\}$/.exec(part);
    if (wild) {
      vars[wild[1]] = segments.slice(i).join('/');
      return i === pattern.length - 1 ? vars : null;
    }
    if (i >= segments.length) return null;
    const name = /^\{([A-Za-z_]+)\}$/.exec(part);
    if (name) vars[name[1]] = segments[i];
    else if (part !== segments[i]) return null;
  }
  return pattern.length === segments.length ? vars : null;
}

/**
 * Whether `operation` (get, list, create, update, delete) on the document at `path` (below the
 * documents root, e.g. "users/U1/records/r1") is allowed. `auth` is {uid} or null; `resource`
 * and `incoming` the stored and the written document's data (plain values) or null.
 */
export function allowed(rules, { operation, path, auth, resource, incoming }) {
  const segments = ['databases', '(default)', 'documents', ...path.split('/')];
  const ctx = {
    request: { auth: auth ? { uid: auth.uid, token: {} } : null, resource: incoming ? { data: incoming } : null },
    resource: resource ? { data: resource } : null,
  };
  for (const rule of rules) {
    if (!rule.operations.includes(operation)) continue;
    const vars = bind(rule.pattern, segments);
    if (!vars) continue;
    try {
      if (rule.condition({ ...ctx, vars }) === true) return true;
    } catch (error) {
      if (!(error instanceof RuleError)) throw error;
    }
  }
  return false;
}
