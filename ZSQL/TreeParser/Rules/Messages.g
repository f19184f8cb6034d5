// Statements that reach outside the database: mail, reports, channels and PRINT.

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ZSQL/Nodes/Quillfern_nodes/Messages/ZSQL_Node_Mail.h"
#include "ZSQL/Nodes/Quillfern_nodes/Messages/ZSQL_Node_Messages.h"
#include "ZSQL/Nodes/Quillfern_nodes/Messages/ZSQL_Node_Report.h"

messageStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<ENode> channel, message; }
    :   node=mailStatement
    |   node=reportStatement
    |   #("notify" channel=valueExpression message=valueExpression) { node = MakeRef<Node_Notify>(channel, message); }
    |   #("subscribe" channel=valueExpression) { node = MakeRef<Node_Subscribe>(channel, true); }
    |   #("unsubscribe" channel=valueExpression) { node = MakeRef<Node_Subscribe>(channel, false); }
    |   #("print" message=valueExpression) { node = MakeRef<Node_PrintExpr>(message); }
    ;

mailStatement returns [smart_ptr<I_SqlNode> node]
    { Node_Mail::Clauses c; smart_ptr<ENode> from, to, subject, body, smtp, port, timeout, user, password, ssl; }
    :   #(  "__mail" from=textOrName to=textOrName subject=textOrName body=textOrName
            ("__attach" attachList[c])?
            smtp=textOrName port=numberOrName
            ("__timeout" timeout=numberOrName)?
            ("__user" user=textOrName password=textOrName)?
            ("__ssl" ssl=flagOrName)?
            { RequireEnd(_t); }
        )
        {
            c.from = from; c.to = to; c.subject = subject; c.body = body; c.smtp = smtp; c.port = port;
            c.timeout = timeout; c.user = user; c.password = password; c.ssl = ssl;
            node = MakeRef<Node_Mail>(std::move(c));
        }
    ;

attachList[Node_Mail::Clauses& ioClauses] { smart_ptr<ENode> file, name; }
    :   #(ATTACH_LIST
            (   file=textOrName name=textOrName
                { ioClauses.attachments.emplace_back(file); ioClauses.attachmentNames.emplace_back(name); }
            )+
        )
    ;

// The head and what belongs to it are siblings.
reportStatement returns [smart_ptr<I_SqlNode> node]
    { Node_Report::Parts p; smart_ptr<ENode> from, usingValue, first, last, execute, value; }
    :   "report" project:IDENT report:IDENT "from" from=textOrName "using" usingValue=textOrName
        (   "pdf"
        |   "html" { p.format = Node_Report::EFormat::kHtml; }
        |   "jpg"  { p.format = Node_Report::EFormat::kJpg; }
        )?
        ("pages" first=numberOrName last=numberOrName)?
        ("encode" "base64" { p.isBase64 = true; })?
        ("execute" execute=textOrName)?
        (   "with"
            (   name:IDENT value=textOrName
                { p.parameterNames.push_back(Text(name)); p.parameterValues.emplace_back(value); }
            )+
        )?
        {
            RequireEnd(_t);
            p.project = Text(project); p.report = Text(report); p.from = from; p.usingValue = usingValue;
            p.firstPage = first; p.lastPage = last; p.execute = execute;
            node = MakeRef<Node_Report>(std::move(p));
        }
    ;

// A text, or the name of a variable that holds one.
textOrName returns [smart_ptr<ENode> node]
    :   text:CONST_STR { node = MakeRef<ENode_Str>(Text(text)); }
    |   name:IDENT     { node = MakeRef<ENode_Field_Desc>(Text(name)); }
    ;

numberOrName returns [smart_ptr<ENode> node]
    :   number:UINT { node = MakeRef<ENode_Int>(ReadUnsigned(number->getText())); }
    |   name:IDENT  { node = MakeRef<ENode_Field_Desc>(Text(name)); }
    ;

flagOrName returns [smart_ptr<ENode> node]
    :   node=truthLiteral
    |   name:IDENT { node = MakeRef<ENode_Field_Desc>(Text(name)); }
    ;
